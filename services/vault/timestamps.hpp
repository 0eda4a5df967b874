#pragma once
// ISO 8601 timestamps as clients send them ("2026-12-14T10:01:55+00:00", "…55.123Z").
#include <optional>
#include <string_view>

#include "core/clock.hpp"

namespace talvo::vault {

// Date, "T" (or a blank), time with optional fraction, then "Z", an offset (±HH:MM, ±HHMM,
// ±HH) or nothing (read as UTC). A blank where the offset's "+" belongs is read as "+", since
// an unencoded "+" in a query arrives as a blank.
[[nodiscard]] std::optional<Clock::time_point> parse_iso8601(std::string_view text);

}  // namespace talvo::vault
