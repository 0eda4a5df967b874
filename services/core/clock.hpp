#pragma once
// Wall clock that tests can move forward (code expiry, lock-outs) without waiting.
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace talvo {

class Clock {
 public:
  using time_point = std::chrono::system_clock::time_point;

  [[nodiscard]] time_point now() const {
    const time_point::rep frozen = frozen_at_.load();
    const time_point base = frozen == kRunning ? std::chrono::system_clock::now() : time_point(time_point::duration(frozen));
    return base + std::chrono::seconds(offset_seconds_.load());
  }
  [[nodiscard]] std::int64_t unix_seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
  }
  void advance(std::chrono::seconds by) { offset_seconds_ += by.count(); }
  // Stops the wall clock where it stands, so that only advance() moves it: a test that steps to one
  // second short of a deadline stays there however long the machine takes, and a whole-second
  // boundary passing between two steps cannot push it over.
  void freeze() { frozen_at_ = std::chrono::system_clock::now().time_since_epoch().count(); }

 private:
  static constexpr time_point::rep kRunning = std::numeric_limits<time_point::rep>::min();
  std::atomic<time_point::rep> frozen_at_{kRunning};
  std::atomic<std::int64_t> offset_seconds_{0};
};

// ISO 8601 in UTC with milliseconds, e.g. "2026-12-15T18:14:56.123Z". Exact for every moment a
// parsed time can name: a year outside 0000-9999 takes a sign ("-0001-12-31T23:59:59.000Z").
std::string iso8601(std::chrono::sys_time<std::chrono::milliseconds> at);
inline std::string iso8601(Clock::time_point at) {
  return iso8601(std::chrono::floor<std::chrono::milliseconds>(at));
}

// What a parsed ISO 8601 date-time may leave out or bend. Fractions beyond milliseconds are cut off.
enum class Iso8601Form {
  // "T", time, a "." fraction of up to 9 digits, then "Z" or an offset ±HH:MM or ±HHMM: without
  // an offset the moment would be ambiguous.
  WithOffset,
  // Also a blank for the "T", a "," fraction of any length, an offset ±HH, a blank where the
  // offset's "+" belongs (an unencoded "+" in a query arrives as a blank), or no offset (UTC).
  Lenient,
};

// Milliseconds, so that every four-digit year fits (a system clock time point, in nanoseconds, holds
// only 1678 to 2262: keep parsed times in this type).
[[nodiscard]] std::optional<std::chrono::sys_time<std::chrono::milliseconds>> parse_iso8601(std::string_view text,
                                                                                          Iso8601Form form);

}  // namespace talvo
