/*
 * Splits an origin-form request target into a percent-decoded path and a map of decoded query
 * pairs. percent_decode does the byte-level work for both parts, and parse_target calls it once
 * for the path (with '+' kept) and once per query name and value (with '+' as a space). The first
 * failure anywhere ends the whole parse with a message instead of a partial result.
 */
#include "net/request_target.hpp"

namespace talvo::net {
namespace {

// Returns 0 to 15 for a hex digit in either case and -1 for anything else, so callers test a
// single sign.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // The escape needs two more characters: "%4" (size 2, i=0) fails because 0+2 >= 2, while
      // "%41" passes.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2B" gives 2*16+11 = 43, which is '+'. Since this branch is taken instead of the '+'
      // test, an escaped plus is never turned into a space.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plus_is_space) {
      c = ' ';
    }
    // Runs after decoding, so it catches both a raw NUL and "%00".
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

TargetResult parse_target(std::string_view target) {
  if (target.empty() || target.front() != '/') return {std::nullopt, "The request target must be a path."};
  const std::size_t question = target.find('?');
  auto path = percent_decode(target.substr(0, question), /*plus_is_space=*/false);
  if (!path) return {std::nullopt, "The request path has a malformed percent escape."};
  Target result{std::move(*path), {}};
  if (question == std::string_view::npos) return {std::move(result), {}};

  std::string_view rest = target.substr(question + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    // Skips the empty pieces left by "&&" or a trailing '&'.
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    auto name = percent_decode(pair.substr(0, equals), /*plus_is_space=*/true);
    // A name without '=' gets an empty value.
    auto value = percent_decode(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1),
                                /*plus_is_space=*/true);
    if (!name || !value) return {std::nullopt, "The query string has a malformed percent escape."};
    // emplace leaves an existing key untouched, so a repeated name keeps its first value.
    result.query.emplace(std::move(*name), std::move(*value));
  }
  return {std::move(result), {}};
}

}  // namespace talvo::net
