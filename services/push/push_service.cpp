/*
 * Keeps a notification count and a set of device tokens for each signed-in user. The count routes
 * upsert and read one row per user, and a missing row reads as zero with a null updated_at. The
 * token routes upsert by user and token, list the caller's tokens oldest first, and delete one by
 * value. Every statement is filtered by the caller's user id, so no route reads or removes another
 * user's rows.
 */
#include "push/push_service.hpp"

#include "core/validate.hpp"

namespace talvo {
namespace {

// Upper limit for fcmToken; an empty token is refused as well.
constexpr std::size_t kMaxDeviceToken = 4096;
// Limit that optional_label applies to platform and deviceId.
constexpr std::size_t kMaxLabel = 256;

nlohmann::json read_count(Store& store, const std::string& user_id) {
  Statement select = store.prepare("SELECT notification_count, updated_at FROM push_counts WHERE user_id = ?1");
  select.bind(1, user_id);
  // A user who has never posted a count gets 0 and null, not a 404.
  if (!select.step()) return {{"notification_count", 0}, {"updated_at", nullptr}};
  return {{"notification_count", select.integer(0)}, {"updated_at", select.text(1)}};
}

// Returns the field as optional_string gives it, and refuses only a value that is present and
// longer than kMaxLabel.
std::optional<std::string> optional_label(const nlohmann::json& body, const char* field) {
  auto text = optional_string(body, field);
  if (text && text->size() > kMaxLabel) {
    throw_invalid_request(std::string("The field `") + field + "` must be at most 256 characters long.");
  }
  return text;
}

}  // namespace

void migrate_push(Store& store) {
  store.migrate("push", {R"sql(
    CREATE TABLE push_counts (
      user_id TEXT PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
      notification_count INTEGER NOT NULL,
      updated_at TEXT NOT NULL
    );
    -- A device token is registered per user: another user registering the same device adds
    -- their own row instead of taking over this one.
    CREATE TABLE push_tokens (
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      token TEXT NOT NULL,
      platform TEXT,
      device_id TEXT,
      registered_at TEXT NOT NULL,
      PRIMARY KEY (user_id, token)
    );
  )sql"});
}

void register_push_routes(Router& router, ServiceContext& context) {
  router.under("/push")
      .add("POST", "/sync-notification-counts", Access::User,
           [&context](RequestContext& request) {
             const std::int64_t count = require_integer(request.json(), "notification_count");
             // Zero is accepted. A negative count is refused before anything is written.
             if (count < 0) throw_invalid_request("The field `notification_count` must not be negative.");
             context.store.transaction([&] {
               // ON CONFLICT replaces both the count and the time, so repeated posts keep a single
               // row per user.
               context.store
                   .prepare(
                       "INSERT INTO push_counts (user_id, notification_count, updated_at) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT(user_id) DO UPDATE SET notification_count = excluded.notification_count, "
                       "updated_at = excluded.updated_at")
                   .bind(1, request.user_id())
                   .bind(2, count)
                   .bind(3, iso8601(context.clock.now()))
                   .run();
             });
             // The answer is read back from the store, so it carries the updated_at that was
             // stored.
             return Response::json(200, read_count(context.store, request.user_id()));
           })
      .add("GET", "/sync-notification-counts", Access::User,
           [&context](RequestContext& request) {
             return Response::json(200, read_count(context.store, request.user_id()));
           })
      .add("POST", "/token", Access::User,
           [&context](RequestContext& request) {
             const nlohmann::json& body = request.json();
             const std::string token = require_string(body, "fcmToken");
             if (token.empty() || token.size() > kMaxDeviceToken) {
               throw_invalid_request("The field `fcmToken` must be a device token of 1 to 4096 characters.");
             }
             const auto platform = optional_label(body, "platform");
             const auto device_id = optional_label(body, "deviceId");
             context.store.transaction([&] {
               // Registering the same token again for the same user refreshes platform, device and
               // time instead of failing. The same token under another user is a separate row.
               context.store
                   .prepare(
                       "INSERT INTO push_tokens (user_id, token, platform, device_id, registered_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(user_id, token) DO UPDATE SET "
                       "platform = excluded.platform, device_id = excluded.device_id, "
                       "registered_at = excluded.registered_at")
                   .bind(1, request.user_id())
                   .bind(2, token)
                   .bind(3, platform)
                   .bind(4, device_id)
                   .bind(5, iso8601(context.clock.now()))
                   .run();
             });
             // A platform or deviceId that was not given is echoed as an empty string.
             return Response::json(
                 201, {{"fcmToken", token}, {"platform", platform.value_or("")}, {"deviceId", device_id.value_or("")}});
           })
      .add("GET", "/tokens", Access::User,
           [&context](RequestContext& request) {
             // Ordered by registration time, with the token breaking ties, so the list order is
             // stable.
             Statement rows = context.store.prepare(
                 "SELECT token, platform, device_id, registered_at FROM push_tokens WHERE user_id = ?1 "
                 "ORDER BY registered_at, token");
             rows.bind(1, request.user_id());
             nlohmann::json list = nlohmann::json::array();
             while (rows.step()) {
               list.push_back({{"fcmToken", rows.text(0)},
                               {"platform", rows.text(1)},
                               {"deviceId", rows.text(2)},
                               {"registered_at", rows.text(3)}});
             }
             return Response::json(200, list);
           })
      .add("DELETE", "/tokens/{token}", Access::User, [&context](RequestContext& request) {
        // changes() is read inside the same transaction, right after the delete, so it counts that
        // delete's rows. The (user_id, token) key makes this 0 or 1.
        const int removed = context.store.transaction([&] {
          context.store.prepare("DELETE FROM push_tokens WHERE user_id = ?1 AND token = ?2")
              .bind(1, request.user_id())
              .bind(2, request.param("token"))
              .run();
          return context.store.changes();
        });
        // A token that belongs to another user gets the same 404 as one that does not exist.
        if (removed == 0) throw_not_found("No such device token.");
        return Response::no_content();
      });
}

}  // namespace talvo
