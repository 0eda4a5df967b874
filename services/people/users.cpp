/*
 * Reads and writes the users and user_photos tables. It creates accounts, finds them by mobile
 * number, builds the profile JSON, and decides visibility and audience from connections, shared
 * workspaces and pending invitations. Each function prepares its own statement on the given Store,
 * and timestamps come from the passed Clock as ISO 8601 text.
 */
#include "people/users.hpp"

#include "core/random.hpp"
#include "people/connections.hpp"
#include "people/invitations.hpp"
#include "workspaces/direct_workspaces.hpp"

namespace talvo::people {

std::string create_user(Store& store, const Clock& clock, const NewUser& user) {
  // A caller-supplied id is used as given, and an empty one gets a random_hex(12) id.
  const std::string id = user.user_id.empty() ? random_hex(12) : user.user_id;
  store
      .prepare(
          "INSERT INTO users (user_id, mobile_number, first_name, last_name, company_name, email_address, role_id, "
          "date_created, tos_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind(1, id)
      .bind(2, user.mobile_number)
      .bind(3, user.first_name)
      .bind(4, user.last_name)
      .bind(5, user.company_name)
      .bind(6, user.email_address)
      .bind(7, user.role_id)
      .bind(8, iso8601(clock.now()))
      .bind(9, user.tos_version)
      .run();
  return id;
}

std::optional<std::string> user_id_for_number(Store& store, std::string_view mobile_number) {
  Statement select = store.prepare("SELECT user_id FROM users WHERE mobile_number = ?1");
  select.bind(1, mobile_number);
  if (!select.step()) return std::nullopt;
  return select.text(0);
}

std::optional<nlohmann::json> profile_record(Store& store, std::string_view user_id) {
  // EXISTS answers 0 or 1 for a photo without reading the photo bytes.
  Statement select = store.prepare(
      "SELECT user_id, first_name, last_name, company_name, mobile_number, email_address, date_created, role_id, "
      "tos_version, EXISTS (SELECT 1 FROM user_photos p WHERE p.user_id = users.user_id) "
      "FROM users WHERE user_id = ?1");
  select.bind(1, user_id);
  if (!select.step()) return std::nullopt;
  // tos_valid compares the stored version with kCurrentTermsVersion: version 1 gives false and 2
  // gives true. mobile_number may be NULL and then becomes JSON null.
  return nlohmann::json{
      {"user_id", select.text(0)},
      {"first_name", select.text(1)},
      {"last_name", select.text(2)},
      {"company_name", select.text(3)},
      {"mobile_number", select.is_null(4) ? nlohmann::json() : nlohmann::json(select.text(4))},
      {"email_address", select.text(5)},
      {"date_created", select.text(6)},
      {"role_id", select.integer(7)},
      {"tos_valid", select.integer(8) >= kCurrentTermsVersion},
      {"has_profile_photo", select.integer(9) != 0},
  };
}

// Checks run in order and stop at the first match, so plain equality spares the store queries for
// one's own profile.
bool may_see_user(Store& store, std::string_view viewer, std::string_view target) {
  return viewer == target || connection_between(store, viewer, target) ||
         workspaces::share_a_workspace(store, viewer, target) ||
         pending_between(store, viewer, std::string(target), {});
}

std::vector<std::string> audience_of(Store& store, std::string_view user_id) {
  // The user comes first, followed by the other party of each connection row.
  std::vector<std::string> audience{std::string(user_id)};
  for (const ConnectionRow& row : connections_of(store, user_id)) audience.push_back(other_user(row, user_id));
  return audience;
}

void store_photo(Store& store, const Clock& clock, std::string_view user_id, std::string_view content_type,
                 std::string_view bytes) {
  // The upsert keeps one row per user, replacing the content type, bytes and time of any earlier
  // photo.
  store
      .prepare(
          "INSERT INTO user_photos (user_id, content_type, bytes, updated_at) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT(user_id) DO UPDATE SET content_type = excluded.content_type, bytes = excluded.bytes, "
          "updated_at = excluded.updated_at")
      .bind(1, user_id)
      .bind(2, content_type)
      .bind_blob(3, bytes)
      .bind(4, iso8601(clock.now()))
      .run();
}

}  // namespace talvo::people
