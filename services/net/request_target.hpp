#pragma once
// Decoding of HTTP request targets into the path and query of `talvo::Request`.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace talvo::net {

// Percent-decodes `text`. '+' becomes a space only when `plus_is_space` (query strings); in
// paths it stays '+', since clients put E.164 numbers into paths unencoded. A malformed escape
// or a NUL byte (raw or escaped) yields nullopt.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

struct Target {
  std::string path;
  std::map<std::string, std::string> query;  // the first occurrence of a name wins
};

// Splits an origin-form target ("/a/b?x=1&y") into its decoded path and query. Anything that
// does not start with '/' or fails to decode is refused with a message for the 400 answer.
struct TargetResult {
  std::optional<Target> target;
  std::string error;
};
[[nodiscard]] TargetResult parse_target(std::string_view target);

}  // namespace talvo::net
