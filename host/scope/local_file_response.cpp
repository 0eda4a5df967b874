/*
 * Turns an HTTP Range header and a file size into one of three outcomes (the whole file, one byte
 * span, or unsatisfiable), then turns that outcome into a response plan: status, reason, headers
 * and the span to stream. parse_range feeds plan_local_file_answer. Neither function touches the
 * file, so the caller opens it and streams the planned span itself. Every plan starts from the
 * common headers, so a 416 carries the same CORS and sandbox headers as a 200 or 206.
 */
#include "scope/local_file_response.hpp"

#include <limits>

namespace talvo {
namespace {

// Saturation value for parse_number, and the open end of an "a-" range until it is clamped to size
// - 1.
constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

// Strips only spaces and tabs; any other whitespace stays and later fails the digit check.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only; a value too large for 64 bits saturates (it lies past any file anyway).
std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Past (max - digit) / 10, multiplying by ten would wrap, so the value sticks at kUnbounded;
    // every later digit keeps it there because kUnbounded is above the bound.
    value = value > (kUnbounded - digit) / 10 ? kUnbounded : value * 10 + digit;
  }
  return value;
}

bool starts_with_bytes_unit(std::string_view text) {
  constexpr std::string_view unit = "bytes=";
  if (text.size() < unit.size()) return false;
  for (std::size_t i = 0; i < unit.size(); ++i) {
    // ASCII-only lowercasing, so "Bytes=" and "BYTES=" match the unit as well.
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != unit[i]) return false;
  }
  return true;
}

}  // namespace

RangeRequest parse_range(std::optional<std::string_view> header, std::uint64_t size) {
  if (!header) return WholeFile{};
  std::string_view value = trim(*header);
  if (!starts_with_bytes_unit(value)) return WholeFile{};
  // 6 is the length of "bytes=", which the check above guarantees is present.
  value = trim(value.substr(6));
  // Several ranges are not split: the whole file is sent instead.
  if (value.find(',') != std::string_view::npos) return WholeFile{};
  const std::size_t dash = value.find('-');
  if (dash == std::string_view::npos) return WholeFile{};
  const std::string_view first_text = trim(value.substr(0, dash));
  const std::string_view last_text = trim(value.substr(dash + 1));

  if (first_text.empty()) {  // bytes=-n: the last n bytes
    const auto suffix = parse_number(last_text);
    if (!suffix) return WholeFile{};
    // "bytes=-0", or any suffix of an empty file, selects no byte at all.
    if (*suffix == 0 || size == 0) return Unsatisfiable{};
    // With size 100, "-30" gives offset 70 and length 30, while "-500" is capped to offset 0 and
    // length 100.
    const std::uint64_t length = *suffix < size ? *suffix : size;
    return ByteSpan{size - length, length};
  }
  const auto first = parse_number(first_text);
  if (!first) return WholeFile{};
  std::uint64_t last = kUnbounded;
  if (!last_text.empty()) {
    const auto parsed = parse_number(last_text);
    // A reversed range such as "5-3" counts as malformed, so it gets the whole file and not a 416.
    if (!parsed || *parsed < *first) return WholeFile{};
    last = *parsed;
  }
  // A start at or past the end cannot be served; for a file of size 0 every "a-" or "a-b" range
  // lands here.
  if (*first >= size) return Unsatisfiable{};
  // With size 100, "bytes=90-200" clamps last to 99 and yields the span {90, 10}.
  if (last >= size) last = size - 1;
  return ByteSpan{*first, last - *first + 1};
}

Headers local_file_common_headers(const std::string& app_origin) {
  return {{"Access-Control-Allow-Origin", app_origin},
          {"Access-Control-Expose-Headers", "Content-Length, Content-Range, Accept-Ranges"},
          {"Content-Security-Policy", "sandbox"},
          {"X-Content-Type-Options", "nosniff"}};
}

LocalFilePlan plan_local_file_answer(const RangeRequest& range, std::uint64_t size, bool head,
                                     const std::string& media_type, const std::string& app_origin) {
  LocalFilePlan plan;
  plan.headers = local_file_common_headers(app_origin);
  plan.headers.emplace_back("Accept-Ranges", "bytes");
  if (std::holds_alternative<Unsatisfiable>(range)) {
    plan.status = 416;
    plan.reason = "Range Not Satisfiable";
    plan.headers.emplace_back("Content-Type", "text/plain");
    plan.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    plan.headers.emplace_back("Content-Length", "0");
    return plan;
  }
  // Without a span the plan keeps the struct defaults, 200 "OK", and covers the whole file.
  ByteSpan span{0, size};
  if (const auto* part = std::get_if<ByteSpan>(&range)) {
    span = *part;
    plan.status = 206;
    plan.reason = "Partial Content";
    // The end in Content-Range is inclusive: {90, 10} of 100 bytes gives "bytes 90-99/100".
    // parse_range never yields a zero-length span, so offset + length - 1 does not wrap for its
    // output.
    plan.headers.emplace_back("Content-Range", "bytes " + std::to_string(span.offset) + "-" +
                                                   std::to_string(span.offset + span.length - 1) + "/" +
                                                   std::to_string(size));
  }
  plan.headers.emplace_back("Content-Type", media_type);
  plan.headers.emplace_back("Content-Length", std::to_string(span.length));
  // HEAD keeps the Content-Length a GET would send but streams nothing from the file.
  plan.body = head ? ByteSpan{span.offset, 0} : span;
  return plan;
}

}  // namespace talvo
