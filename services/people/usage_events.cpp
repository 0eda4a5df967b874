/*
 * Validates a posted usage event into a UsageEvent, stores it in user_events and reads events back
 * as JSON records. parse_usage_event checks each field and turns the date into epoch milliseconds
 * through parse_iso8601_millis. record_usage_event writes value as its JSON dump, keeps
 * date_millis beside the date as sent, and then reselects the new row so its reply has the same
 * shape as find_usage_events. Both readers share kEventColumns and event_record, so the column
 * positions in event_record must follow that list.
 */
#include "people/usage_events.hpp"

#include <chrono>
#include <limits>

#include "core/clock.hpp"
#include "core/http.hpp"
#include "core/validate.hpp"

namespace talvo::people {
namespace {

// These limits are compared with std::string::size(), which is the byte length of the text.
constexpr std::size_t kMaxLabel = 256;         // action, device type, version, connectivity
constexpr std::size_t kMaxDescription = 1024;  // device_os
constexpr std::size_t kMaxValueText = 10000;   // a leaving comment is the longest value

// An absent field stays nullopt. A present one longer than limit throws an invalid request that
// names the field and the limit.
std::optional<std::string> optional_label(const nlohmann::json& body, const char* field, std::size_t limit) {
  std::optional<std::string> text = optional_string(body, field);
  if (text && text->size() > limit) {
    throw_invalid_request(std::string("The field `") + field + "` must be at most " + std::to_string(limit) +
                          " characters long.");
  }
  return text;
}

// SQL NULL becomes JSON null rather than an empty string, so an optional field that was never sent
// reads back as null.
nlohmann::json text_or_null(const Statement& row, int column) {
  return row.is_null(column) ? nlohmann::json() : nlohmann::json(row.text(column));
}

// value is parsed back from the dump stored on insert, so the string "true" and the boolean true
// stay distinct. For example, '"too many apps"' reads back as the string too many apps.
nlohmann::json event_record(const Statement& row) {
  return {
      {"event_id", row.integer(0)},
      {"user_id", row.text(1)},
      {"action", row.text(2)},
      {"value", nlohmann::json::parse(row.text(3))},
      {"date", row.text(4)},
      {"device_type", text_or_null(row, 5)},
      {"device_os", text_or_null(row, 6)},
      {"talvo_version", text_or_null(row, 7)},
      {"connectivity", text_or_null(row, 8)},
      {"received_at", row.text(9)},
  };
}

constexpr std::string_view kEventColumns =
    "event_id, user_id, action, value, date, device_type, device_os, talvo_version, connectivity, received_at";

}  // namespace

std::optional<std::int64_t> parse_iso8601_millis(std::string_view text) {
  const auto at = parse_iso8601(text, Iso8601Form::WithOffset);
  if (!at) return std::nullopt;
  // count() is taken as milliseconds, which the test table confirms: 09:00:00.250Z gives kMarch1 +
  // 250.
  return at->time_since_epoch().count();
}

UsageEvent parse_usage_event(const nlohmann::json& body) {
  UsageEvent event;
  event.action = require_string(body, "action");
  // An empty action is refused along with an over-long one.
  if (event.action.empty() || event.action.size() > kMaxLabel) {
    throw_invalid_request("The field `action` must be an event name of 1 to 256 characters.");
  }
  // Without a value key, event.value stays a default json, which is null, and it is stored as the
  // text null.
  if (auto it = body.find("value"); it != body.end()) {
    if (it->is_object() || it->is_array() || it->is_binary()) {
      throw_invalid_request("The field `value` must be a text, a number, true, false or null.");
    }
    // Only string values are length-checked; numbers, booleans and null pass as they are.
    if (it->is_string() && it->get_ref<const std::string&>().size() > kMaxValueText) {
      throw_invalid_request("The field `value` must be at most 10000 characters long.");
    }
    event.value = *it;
  }
  event.date = require_string(body, "date");
  // The date text is kept as sent, while date_millis is what find_usage_events filters and sorts
  // on.
  const auto millis = parse_iso8601_millis(event.date);
  if (!millis) throw_invalid_request("The field `date` must be an ISO 8601 date-time with a UTC offset.");
  event.date_millis = *millis;
  event.device_type = optional_label(body, "device_type", kMaxLabel);
  event.device_os = optional_label(body, "device_os", kMaxDescription);
  event.talvo_version = optional_label(body, "talvo_version", kMaxLabel);
  // Connectivity needs no length limit, because only the two exact words pass.
  event.connectivity = optional_string(body, "connectivity");
  if (event.connectivity && *event.connectivity != "online" && *event.connectivity != "offline") {
    throw_invalid_request("The field `connectivity` must be \"online\" or \"offline\".");
  }
  return event;
}

nlohmann::json record_usage_event(Store& store, std::string_view user_id, const UsageEvent& event,
                                  std::string_view received_at) {
  store
      .prepare(
          "INSERT INTO user_events (user_id, action, value, date, date_millis, device_type, device_os, "
          "talvo_version, connectivity, received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
      .bind(1, user_id)
      .bind(2, event.action)
      .bind(3, event.value.dump())
      .bind(4, event.date)
      .bind(5, event.date_millis)
      .bind(6, event.device_type)
      .bind(7, event.device_os)
      .bind(8, event.talvo_version)
      .bind(9, event.connectivity)
      .bind(10, received_at)
      .run();
  // Reselecting the row gives the reply the assigned event_id and the stored received_at, exactly
  // as a later read would list them.
  Statement row =
      store.prepare(std::string("SELECT ") + std::string(kEventColumns) + " FROM user_events WHERE event_id = ?1");
  row.bind(1, store.last_insert_rowid());
  row.step();
  return event_record(row);
}

nlohmann::json find_usage_events(Store& store, std::string_view user_id, const UsageEventFilter& filter) {
  // An empty action or device_type makes its clause true, so it is skipped. With action "Login"
  // and an empty device_type, Login events from any device match. Equal dates are ordered by the
  // higher event_id first.
  Statement rows = store.prepare(std::string("SELECT ") + std::string(kEventColumns) +
                                 " FROM user_events WHERE user_id = ?1 AND (?2 = '' OR action = ?2) "
                                 "AND (?3 = '' OR device_type = ?3) AND date_millis >= ?4 "
                                 "ORDER BY date_millis DESC, event_id DESC LIMIT ?5");
  rows.bind(1, user_id)
      .bind(2, filter.action)
      .bind(3, filter.device_type)
      .bind(4, filter.since_millis.value_or(std::numeric_limits<std::int64_t>::min()))
      .bind(5, filter.limit);
  nlohmann::json list = nlohmann::json::array();
  while (rows.step()) list.push_back(event_record(rows));
  return list;
}

}  // namespace talvo::people
