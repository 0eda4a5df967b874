/*
 * Turns the command line into Options, or into a UsageError carrying the text to show.
 * parse_options walks the arguments once, starting from the TALVO_DEV_URL value, and checks the
 * development URL last with http_origin. http_origin reduces an http(s) URL to its lower-cased
 * scheme and authority.
 */
#include "app/cli.hpp"

#include "util/ascii.hpp"

namespace talvo::app {

const char* const kUsage =
    "usage: talvo [--dev-url URL] [--data-dir DIR] [--automation] [--exit-after-load]\n"
    "  --dev-url URL      load the interface from a development server (also TALVO_DEV_URL)\n"
    "  --data-dir DIR     application data folder (default $XDG_DATA_HOME/com.TALVO.mobile)\n"
    "  --automation       allow WebDriver (WebKitWebDriver) to drive the window; off by default\n"
    "  --exit-after-load  quit as soon as the first page has loaded\n"
    "  --version          print the version\n";

std::optional<std::string> http_origin(const std::string& url) {
  const std::string lower = ascii_lower(url);
  std::size_t scheme_end = 0;
  if (lower.rfind("http://", 0) == 0) {
    scheme_end = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    scheme_end = 8;
  } else {
    return std::nullopt;
  }
  // When none of those characters follows, find_first_of gives npos, and substr takes the rest of
  // the string.
  const std::size_t authority_end = lower.find_first_of("/?#", scheme_end);
  const std::string authority = lower.substr(scheme_end, authority_end - scheme_end);
  // An empty authority, or one with user info or whitespace, is refused instead of being turned
  // into an origin.
  if (authority.empty() || authority.find_first_of("@ \t\r\n") != std::string::npos) return std::nullopt;
  // As the page's location.origin shows it: without the scheme's default port.
  const std::string default_port = scheme_end == 7 ? ":80" : ":443";
  // A host must come before the port: the authority must be longer than the port text and must not
  // start with ':'.
  if (authority.size() > default_port.size() && authority.ends_with(default_port) && authority.front() != ':') {
    return lower.substr(0, scheme_end) + authority.substr(0, authority.size() - default_port.size());
  }
  return lower.substr(0, scheme_end) + authority;
}

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args,
                                                const std::optional<std::string>& env_dev_url) {
  Options options;
  // The environment value is only the default; a --dev-url flag replaces it.
  options.dev_url = env_dev_url;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Accepts both "--flag=value" and "--flag value". The second form takes the next argument by
    // advancing i. A flag at the end of the line yields nothing.
    const auto value = [&](const char* flag) -> std::optional<std::string> {
      const std::string prefix = std::string(flag) + "=";
      if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
      if (arg == flag && i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--exit-after-load") {
      options.exit_after_load = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg.rfind("--dev-url", 0) == 0) {
      options.dev_url = value("--dev-url");
      if (!options.dev_url) return UsageError{"--dev-url needs a URL"};
    } else if (arg.rfind("--data-dir", 0) == 0) {
      options.data_dir = value("--data-dir");
      if (!options.data_dir || options.data_dir->empty()) return UsageError{"--data-dir needs a folder"};
    } else if (!arg.empty() && arg[0] != '-') {
      // A file or address the desktop passes from the launcher (Exec=talvo %U): there is nothing to
      // open it in, and the window starts as always.
      continue;
    } else {
      return UsageError{"unknown argument: " + arg};
    }
  }
  // An empty URL from either source, such as "--dev-url=", counts as unset instead of being an
  // error.
  if (options.dev_url && options.dev_url->empty()) options.dev_url.reset();
  if (options.dev_url && !http_origin(*options.dev_url)) {
    return UsageError{"--dev-url must be an http:// or https:// URL: " + *options.dev_url};
  }
  return options;
}

}  // namespace talvo::app
