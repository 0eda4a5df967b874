#pragma once
// Wall clock that tests can move forward (code expiry, lock-outs) without waiting.
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace talvo {

class Clock {
 public:
  using time_point = std::chrono::system_clock::time_point;

  [[nodiscard]] time_point now() const {
    return std::chrono::system_clock::now() + std::chrono::seconds(offset_seconds_.load());
  }
  [[nodiscard]] std::int64_t unix_seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
  }
  void advance(std::chrono::seconds by) { offset_seconds_ += by.count(); }

 private:
  std::atomic<std::int64_t> offset_seconds_{0};
};

// ISO 8601 in UTC with milliseconds, e.g. "2026-12-15T18:14:56.123Z".
std::string iso8601(Clock::time_point at);

// What a parsed ISO 8601 date-time may leave out or bend. Fractions beyond milliseconds are cut off.
enum class Iso8601Form {
  // "T", time, a "." fraction of up to 9 digits, then "Z" or an offset ±HH:MM or ±HHMM: without
  // an offset the moment would be ambiguous.
  WithOffset,
  // Also a blank for the "T", a "," fraction of any length, an offset ±HH, a blank where the
  // offset's "+" belongs (an unencoded "+" in a query arrives as a blank), or no offset (UTC).
  Lenient,
};

// Milliseconds, so that every four-digit year fits.
[[nodiscard]] std::optional<std::chrono::sys_time<std::chrono::milliseconds>> parse_iso8601(std::string_view text,
                                                                                          Iso8601Form form);

}  // namespace talvo
