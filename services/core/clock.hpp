#pragma once
// Wall clock that tests can move forward (code expiry, lock-outs) without waiting.
#include <atomic>
#include <chrono>
#include <string>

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

}  // namespace talvo
