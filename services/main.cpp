// talvo-services: the local implementation of the remote services, on 127.0.0.1 only.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"

namespace {

// Printed to standard output with exit status 0 when parse_flags reports --help or -h.
constexpr std::string_view kUsage = R"(usage: talvo-services [options]

  --port N                  port on 127.0.0.1 (default 8600; 0 picks a free one)
  --data-dir DIR            database and stored contents
                            (default $XDG_DATA_HOME/talvo-services or ~/.local/share/talvo-services)
  --sms-outbox FILE         where texted codes are appended, one JSON line each
                            (default DIR/sms-outbox.jsonl)
  --seed demo               create the demo accounts (+12015550100, +12015550101, +12015550102)
  --latest-version V        published latest client version (default 2.6.5)
  --required-version V      published required client version (default 2.6.5)
  --vault-quota-mib N       vault space per user in MiB (default 10240)
  --vault-file-limit-mib N  largest vault file in MiB (default 2048)
  --share-link-days N       days a secure link to shared files stays open (default 7)
  --password-passphrase P   passphrase of the example and demo password entries: the
                            clients' PASSWORD_PUBLIC_KEY (default: the local profile's)
  --ios-invitation-link URL      app links texted with an invitation to a number without
  --android-invitation-link URL  an account: the clients' IOS_INVITATION_LINK and
                            ANDROID_INVITATION_LINK (defaults https://www.example.com/talvo/ios
                            and https://www.example.com/talvo/android)
  --bench-sink              for benchmarks only: POST /bench-sink takes one whole upload
                            body from a signed-in caller (up to the file limit), streamed
                            to disk, as the reference for the chunked vault upload
  --help                    this text
)";

// Thrown for a bad command line and by default_data_dir; main prints its message to standard error
// and exits with status 2, as opposed to 1 for a failure while running.
struct UsageError {
  std::string message;
};

// Accepts only a whole decimal number within [min, max]: from_chars takes no leading spaces or
// '+', the end check rejects a remainder such as "12k", and empty or out-of-range text also gives
// nullopt, e.g. "65536" for a port.
std::optional<std::int64_t> parse_integer(std::string_view text, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

// MAJOR.MINOR.PATCH, as the client compares them.
bool is_version(std::string_view text) {
  // One part per pass, each 1 to 9 digits: "2.6.5" passes with three parts, while "2.6", "2..5",
  // "2.6.5." (empty last part) and "v2.6.5" fail.
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 3;
}

// An http(s) address that fits on one line of a text message.
bool is_link(std::string_view text) {
  const bool scheme = text.starts_with("https://") || text.starts_with("http://");
  const bool one_word = std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  return scheme && one_word && text.find("://") + 3 < text.size();
}

// Used only when --data-dir was not given; an empty variable counts as unset, and with neither
// set, the UsageError reaches main like a bad flag.
std::filesystem::path default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "talvo-services";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "talvo-services";
  }
  throw UsageError{"neither XDG_DATA_HOME nor HOME is set; pass --data-dir"};
}

// Returns nullopt when --help was asked for.
std::optional<talvo::Config> parse_flags(const std::vector<std::string_view>& args) {
  // Flags are read left to right, and a later flag overwrites an earlier one of the same name;
  // both "--flag value" and "--flag=value" work, split at the first '='.
  talvo::Config config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view flag = args[i];
    std::optional<std::string_view> inline_value;
    // Only words starting with "--" are split, so "-h=x" stays whole and is unknown, while
    // "--help=x" still means help.
    if (const std::size_t equals = flag.find('='); flag.starts_with("--") && equals != std::string_view::npos) {
      inline_value = flag.substr(equals + 1);
      flag = flag.substr(0, equals);
    }
    // Returns at once, so options after --help are never checked, though a bad option before it
    // has already thrown.
    if (flag == "--help" || flag == "-h") return std::nullopt;
    // Takes the inline value if there is one, else consumes the next argument and advances i, so
    // in "--port --seed" the text "--seed" is read as the port and fails its number check.
    auto value = [&]() -> std::string_view {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError{std::string(flag) + " needs a value"};
      return args[++i];
    };
    // Range 1 to 2^30 MiB; the shift by 20 turns MiB into bytes: 10240 gives 10737418240, and the
    // largest, 2^30, gives 2^50, well inside int64.
    auto mib = [&](std::string_view text) {
      const auto parsed = parse_integer(text, 1, std::int64_t{1} << 30);
      if (!parsed) throw UsageError{std::string(flag) + " takes a positive number of MiB, not '" + std::string(text) + "'"};
      return *parsed << 20;
    };
    if (flag == "--port") {
      const std::string_view text = value();
      const auto port = parse_integer(text, 0, 65535);
      if (!port) throw UsageError{"--port takes a number from 0 to 65535, not '" + std::string(text) + "'"};
      config.port = static_cast<std::uint16_t>(*port);
    } else if (flag == "--data-dir") {
      const std::string_view text = value();
      if (text.empty()) throw UsageError{"--data-dir needs a folder"};
      config.data_dir = std::filesystem::path(text);
    } else if (flag == "--sms-outbox") {
      const std::string_view text = value();
      if (text.empty()) throw UsageError{"--sms-outbox needs a file"};
      config.sms_outbox = std::filesystem::path(text);
    } else if (flag == "--seed") {
      const std::string_view text = value();
      if (text != "demo") throw UsageError{"--seed knows only 'demo', not '" + std::string(text) + "'"};
      config.seed_demo = true;
    } else if (flag == "--latest-version" || flag == "--required-version") {
      const std::string_view text = value();
      if (!is_version(text)) throw UsageError{std::string(flag) + " takes a version like 2.6.5, not '" + std::string(text) + "'"};
      (flag == "--latest-version" ? config.latest_version : config.required_version) = std::string(text);
    } else if (flag == "--vault-quota-mib") {
      config.vault_quota_bytes = mib(value());
    } else if (flag == "--vault-file-limit-mib") {
      config.vault_file_limit_bytes = mib(value());
    } else if (flag == "--share-link-days") {
      const std::string_view text = value();
      const auto days = parse_integer(text, 1, 3650);
      if (!days) throw UsageError{"--share-link-days takes a number of days from 1 to 3650, not '" + std::string(text) + "'"};
      config.share_link_days = static_cast<int>(*days);
    } else if (flag == "--password-passphrase") {
      const std::string_view text = value();
      if (text.empty()) throw UsageError{"--password-passphrase needs a passphrase"};
      config.password_passphrase = std::string(text);
    } else if (flag == "--ios-invitation-link" || flag == "--android-invitation-link") {
      const std::string_view text = value();
      if (!is_link(text)) throw UsageError{std::string(flag) + " takes an http(s) address without spaces, not '" + std::string(text) + "'"};
      (flag == "--ios-invitation-link" ? config.ios_invitation_link : config.android_invitation_link) = std::string(text);
    } else if (flag == "--bench-sink") {
      // A separate value is never consumed here, so only an inline one can be refused:
      // "--bench-sink=1" fails, while "--bench-sink 1" fails later as the unknown option "1".
      if (inline_value) throw UsageError{"--bench-sink takes no value"};
      config.bench_sink = true;
    } else {
      // Quotes the argument as typed, value included, e.g. "unknown option '--prot=1'".
      throw UsageError{"unknown option '" + std::string(args[i]) + "'"};
    }
  }
  // Defaults are filled only after the loop, so the outbox default follows a --data-dir given
  // anywhere on the line, and an explicit --sms-outbox is kept as given.
  if (config.data_dir.empty()) config.data_dir = default_data_dir();
  if (config.sms_outbox.empty()) config.sms_outbox = config.data_dir / "sms-outbox.jsonl";
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<talvo::Config> config;
  try {
    // Skips the program name; the views point into argv, which outlives the parse.
    config = parse_flags(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::cerr << "talvo-services: " << error.message << "\n(see talvo-services --help)\n";
    return 2;
  }
  // An empty optional without an exception means help was asked for.
  if (!config) {
    std::cout << kUsage;
    return 0;
  }
  try {
    // The config is moved into the App, so the lines below read it back through app.config()
    // rather than the moved-from local.
    talvo::App app(std::move(*config));
    app.stop_on_signals();
    std::cout << "talvo-services listening on " << app.config().public_base_url << '\n'
              << "texted codes are printed to standard error and appended to " << app.config().sms_outbox.string()
              << std::endl;
    app.run();
    std::cout << "talvo-services stopped" << std::endl;
  } catch (const std::exception& error) {
    std::cerr << "talvo-services: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
