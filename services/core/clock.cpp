/*
 * Formats and parses ISO 8601 date-times in UTC to the millisecond. iso8601 splits a time point
 * into a floored day and the time within it, then prints both with snprintf. parse_iso8601 walks
 * the text once with a small cursor, checks each field's range and subtracts the parsed offset to
 * reach UTC. The form argument decides which separators, fraction lengths and offset shapes are
 * accepted.
 */
#include "core/clock.hpp"

#include <cstdio>

namespace talvo {

std::string iso8601(std::chrono::sys_time<std::chrono::milliseconds> at) {
  using namespace std::chrono;
  // Floored, not truncated: a moment before 1970 keeps its fraction positive.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  const int y = static_cast<int>(date.year());
  char out[48];
  // Years 0 to 9999 print as four digits; others get a sign and at least four digits, so -1 gives
  // "-0001" and 10000 gives "+10000". The returned length places the rest right after the year.
  const int length = std::snprintf(out, sizeof out, y >= 0 && y <= 9999 ? "%04d" : "%+05d", y);
  std::snprintf(out + length, sizeof out - static_cast<std::size_t>(length), "-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return out;
}

namespace {

// A forward-only cursor: pos_ never passes the text's end, and a failed digits() leaves pos_ where
// it was.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  [[nodiscard]] bool done() const { return pos_ == text_.size(); }
  [[nodiscard]] char peek() const { return done() ? '\0' : text_[pos_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  std::optional<int> digits(std::size_t count) {
    if (text_.size() - pos_ < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::chrono::sys_time<std::chrono::milliseconds>> parse_iso8601(std::string_view text, Iso8601Form form) {
  using namespace std::chrono;
  const bool lenient = form == Iso8601Form::Lenient;
  Reader in(text);
  const auto y = in.digits(4);
  if (!y || !in.take('-')) return std::nullopt;
  const auto mo = in.digits(2);
  if (!mo || !in.take('-')) return std::nullopt;
  const auto d = in.digits(2);
  if (!d || !(in.take('T') || in.take('t') || (lenient && in.take(' ')))) return std::nullopt;
  const auto h = in.digits(2);
  if (!h || !in.take(':')) return std::nullopt;
  const auto mi = in.digits(2);
  if (!mi || !in.take(':')) return std::nullopt;
  const auto s = in.digits(2);
  if (!s) return std::nullopt;

  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // date.ok() rejects days a month lacks, such as 30 February. A second of 60 is let through and
  // simply rolls into the next minute when added.
  if (!date.ok() || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;

  std::int64_t millis = 0;
  if (in.take('.') || (lenient && in.take(','))) {
    int places = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
      // peek() has just seen a digit, so this always has a value. Digits past the third are read
      // but dropped: ".123456" gives 123 ms, and ".5" gives 5, padded below to 500.
      const int digit = *in.digits(1);
      if (places < 3) millis = millis * 10 + digit;
      ++places;
    }
    if (places == 0 || (!lenient && places > 9)) return std::nullopt;
    for (int i = places; i < 3; ++i) millis *= 10;
  }

  int offset_minutes = 0;
  if (in.take('Z') || in.take('z')) {
  } else if (!in.done() || !lenient) {
    int sign = 0;
    if (in.take('+') || (lenient && in.take(' '))) sign = 1;
    else if (in.take('-')) sign = -1;
    else return std::nullopt;
    const auto oh = in.digits(2);
    if (!oh) return std::nullopt;
    int om = 0;
    if (!in.done() || !lenient) {
      // The colon is optional, so "+0200" and "+02:00" both parse. In lenient form, an offset that
      // ends after its hours has zero minutes.
      in.take(':');
      const auto minutes = in.digits(2);
      if (!minutes) return std::nullopt;
      om = *minutes;
    }
    if (*oh > 23 || om > 59) return std::nullopt;
    offset_minutes = sign * (*oh * 60 + om);
  }
  if (!in.done()) return std::nullopt;

  const sys_time<milliseconds> local = sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} + milliseconds{millis};
  // Subtracting the offset gives UTC: "2024-01-01T00:00:00+02:00" becomes 2023-12-31T22:00:00Z.
  return local - minutes{offset_minutes};
}

}  // namespace talvo
