#pragma once
// Texted verification codes: issuing (with the per-number request limit and lock), the outbox
// that stands for the text message, and checking a code.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "store/store.hpp"

namespace talvo::auth {

inline constexpr std::size_t kCodeDigits = 6;
inline constexpr std::chrono::seconds kCodeLifetime{5 * 60};
inline constexpr int kWrongTriesPerCode = 3;
// At most this many codes per number within the window; one more locks the number's code
// requests for kLockDuration, after which the count starts again.
inline constexpr int kCodesPerWindow = 5;
inline constexpr std::chrono::seconds kCodeWindow{15 * 60};
inline constexpr std::chrono::seconds kLockDuration{5 * 60};

// Issues a fresh code for the number (replacing any earlier one) and texts it. Throws 429
// attempt-limit-exceeded while the number is locked or when this request goes over the limit,
// and 400 code-failed-to-send when the outbox cannot be written.
void send_code(Store& store, const Clock& clock, const std::filesystem::path& outbox, std::string_view mobile_number);

// A code under the same limits and lock, kept under `key` instead of the bare number (so that
// codes of another purpose never sign anyone in), texted to `mobile_number` only when `text` is
// set. Without it the same work is done and nothing is sent: callers that must not reveal whether
// a number qualifies answer alike either way. Check it with check_code(..., key, ...).
struct ScopedCode {
  std::string_view key;
  std::string_view mobile_number;
  std::chrono::seconds lifetime;
  bool text;
};
void issue_code(Store& store, const Clock& clock, const std::filesystem::path& outbox, const ScopedCode& code);

enum class CodeCheck {
  Accepted,  // the code was right; it is used up
  WrongCanRetry,
  Refused  // no usable code: none sent, expired, or its tries are used up
};

CodeCheck check_code(Store& store, const Clock& clock, std::string_view mobile_number, std::string_view code);

}  // namespace talvo::auth
