#pragma once
// Usage events: the record the client posts to /user-events and the read-back query.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.hpp"

namespace talvo::people {

// Milliseconds since the epoch of an ISO 8601 date-time with a UTC offset, e.g.
// "2026-12-15T18:17:00+01:00" or "2026-12-15T17:17:00.123Z"; nullopt for anything else
// (including a missing offset, which would leave the moment ambiguous).
[[nodiscard]] std::optional<std::int64_t> parse_iso8601_millis(std::string_view text);

struct UsageEvent {
  std::string action;
  nlohmann::json value;  // text, number, boolean or null
  std::string date;      // as sent
  std::int64_t date_millis = 0;
  std::optional<std::string> device_type;
  std::optional<std::string> device_os;
  std::optional<std::string> talvo_version;
  std::optional<std::string> connectivity;  // "online" or "offline"
};

// Reads and checks a posted record; a bad one answers 400 invalid-request naming the field.
[[nodiscard]] UsageEvent parse_usage_event(const nlohmann::json& body);

struct UsageEventFilter {
  std::string action;       // empty: any
  std::string device_type;  // empty: any
  std::optional<std::int64_t> since_millis;
  int limit = 100;
};

inline constexpr int kMaxUsageEventsPerQuery = 100;

// Stores the event and answers its record as the read-back lists it.
nlohmann::json record_usage_event(Store& store, std::string_view user_id, const UsageEvent& event,
                                  std::string_view received_at);

// The user's matching events, newest first.
[[nodiscard]] nlohmann::json find_usage_events(Store& store, std::string_view user_id, const UsageEventFilter& filter);

}  // namespace talvo::people
