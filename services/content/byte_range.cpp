/*
 * Turns a single HTTP Range header into a whole, partial or unsatisfiable answer for a body of
 * known size. Anything outside the supported "bytes=" forms falls back to the whole body rather
 * than an error.
 */
#include "content/byte_range.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace talvo {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// At most 19 digits keeps every accepted value below 2^64; from_chars also refuses signs and
// trailing text.
std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

RangeRequest parse_range(std::string_view header, std::uint64_t size, std::uint64_t max_length) {
  RangeRequest whole;
  header = trim(header);
  constexpr std::string_view unit = "bytes=";
  // An empty body always gets the whole answer, which keeps the size - 1 below from wrapping.
  if (size == 0 || header.size() <= unit.size() || header.substr(0, unit.size()) != unit) return whole;
  const std::string_view spec = trim(header.substr(unit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view from = trim(spec.substr(0, dash));
  const std::string_view to = trim(spec.substr(dash + 1));

  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (from.empty()) {  // the last n bytes
    const auto suffix = number(to);
    if (!suffix) return whole;
    if (*suffix == 0) return {RangeRequest::Kind::Unsatisfiable, 0, 0};
    // With size 1000, "bytes=-300" gives first 700 and last 999; "bytes=-5000" is clamped to first
    // 0.
    first = size - std::min(*suffix, size);
    last = size - 1;
  } else {
    const auto start = number(from);
    if (!start) return whole;
    if (to.empty()) {
      last = size - 1;
    } else {
      const auto end = number(to);
      // An end before the start is ignored as a malformed range, answering the whole body rather
      // than 416.
      if (!end || *end < *start) return whole;
      last = std::min(*end, size - 1);
    }
    if (*start >= size) return {RangeRequest::Kind::Unsatisfiable, 0, 0};
    first = *start;
  }
  // The length is capped: with a 20 MiB body and a cap of 8 MiB, "bytes=0-" yields first 0 and
  // length 8388608.
  return {RangeRequest::Kind::Partial, first, std::min(last - first + 1, max_length)};
}

}  // namespace talvo
