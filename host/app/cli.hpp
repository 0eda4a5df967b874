#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace talvo::app {

struct Options {
  std::optional<std::string> dev_url;   // load this development server instead of the bundle
  std::optional<std::string> data_dir;  // the application data folder, instead of the XDG one
  bool automation = false;              // allow WebDriver to drive the window
  bool exit_after_load = false;         // quit once the first page has loaded
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string text;
};

// `args` excludes the program name; `env_dev_url` is TALVO_DEV_URL when set (the flag wins).
std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args,
                                                const std::optional<std::string>& env_dev_url);

// The origin ("http://127.0.0.1:4003") of an http(s) URL; nothing for anything else.
std::optional<std::string> http_origin(const std::string& url);

extern const char* const kUsage;

}  // namespace talvo::app
