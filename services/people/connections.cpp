/*
 * Keeps the connections table, one row per pair of accounts with the smaller id in user_a, and
 * ties each connection to its direct workspace, which is found by the connection id written as
 * text. connect and remove_connection each run in one store transaction, so the row and its
 * workspaces change together. connection_between goes through ordered, so a lookup does not depend
 * on argument order. connections_json answers the viewer's list joined with the other user's
 * profile. ensure_support_connections creates the support account when it is missing and uses
 * connect to link every other account to it.
 */
#include "people/connections.hpp"

#include "people/users.hpp"
#include "workspaces/direct_workspaces.hpp"

namespace talvo::people {
namespace {

// Stored with the smaller id first, so a pair has one row whoever asked.
std::pair<std::string, std::string> ordered(std::string_view a, std::string_view b) {
  // Plain string comparison: ordered("u7", "u3") gives ("u3", "u7"), the same as ordered("u3",
  // "u7"); equal ids come back unchanged.
  return a < b ? std::pair{std::string(a), std::string(b)} : std::pair{std::string(b), std::string(a)};
}

}  // namespace

std::optional<ConnectionRow> find_connection(Store& store, std::int64_t connection_id) {
  Statement s = store.prepare("SELECT connection_id, user_a, user_b, date_created FROM connections WHERE connection_id = ?1");
  s.bind(1, connection_id);
  if (!s.step()) return std::nullopt;
  return ConnectionRow{s.integer(0), s.text(1), s.text(2), s.text(3)};
}

std::optional<std::int64_t> connection_between(Store& store, std::string_view user_a, std::string_view user_b) {
  // Inserts and lookups both go through ordered, so swapping the arguments finds the same row.
  const auto [a, b] = ordered(user_a, user_b);
  Statement s = store.prepare("SELECT connection_id FROM connections WHERE user_a = ?1 AND user_b = ?2");
  s.bind(1, a).bind(2, b);
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

std::vector<ConnectionRow> connections_of(Store& store, std::string_view user_id) {
  std::vector<ConnectionRow> out;
  // Each half matches one column. Rows come out in no set order, and callers use other_user to
  // find the far side.
  Statement s = store.prepare(
      "SELECT connection_id, user_a, user_b, date_created FROM connections WHERE user_a = ?1 "
      "UNION ALL SELECT connection_id, user_a, user_b, date_created FROM connections WHERE user_b = ?1");
  s.bind(1, user_id);
  while (s.step()) out.push_back({s.integer(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

// Assumes user_id is one of the two; any other id is answered with user_a.
const std::string& other_user(const ConnectionRow& row, std::string_view user_id) {
  return row.user_a == user_id ? row.user_b : row.user_a;
}

std::int64_t connect(Store& store, const Clock& clock, std::string_view owner, std::string_view other,
                     const std::optional<std::string>& pending_workspace_id) {
  return store.transaction([&] {
    // An existing pair is answered as it is, with no second row, and pending_workspace_id is then
    // left untouched; accept_invitation checks for the connection first for this reason.
    if (const auto existing = connection_between(store, owner, other)) return *existing;
    const auto [a, b] = ordered(owner, other);
    store.prepare("INSERT INTO connections (user_a, user_b, date_created) VALUES (?1, ?2, ?3)")
        .bind(1, a)
        .bind(2, b)
        .bind(3, iso8601(clock.now()))
        .run();
    const std::int64_t id = store.last_insert_rowid();
    const std::string id_text = std::to_string(id);
    // A pending id whose workspace no longer exists falls through to a new direct workspace, so
    // the connection gets one either way.
    std::optional<workspaces::WorkspaceRow> pending;
    if (pending_workspace_id) pending = workspaces::find_workspace(store, *pending_workspace_id);
    if (pending) {
      workspaces::bind_to_connection(store, pending->workspace_id, id_text);
      workspaces::add_member(store, clock, pending->workspace_id, owner);
      workspaces::add_member(store, clock, pending->workspace_id, other);
    } else {
      workspaces::create_direct_workspace(store, clock, owner, other, id_text);
    }
    return id;
  });
}

std::vector<RemovedWorkspace> remove_connection(Store& store, std::int64_t connection_id) {
  return store.transaction([&] {
    std::vector<RemovedWorkspace> removed;
    const std::string id_text = std::to_string(connection_id);
    // Loops until no workspace is tied to the connection id, so several are all removed. Members
    // are read before each delete so the caller can still tell them.
    while (const auto workspace = workspaces::connection_workspace_of(store, id_text)) {
      removed.push_back({workspace->workspace_id, workspaces::member_ids(store, workspace->workspace_id)});
      workspaces::delete_workspace(store, workspace->workspace_id);
    }
    // The connection row goes last, after its workspaces.
    store.prepare("DELETE FROM connections WHERE connection_id = ?1").bind(1, connection_id).run();
    return removed;
  });
}

nlohmann::json connections_json(Store& store, std::string_view viewer) {
  nlohmann::json out = nlohmann::json::array();
  // The CASE picks whichever side is not the viewer, and the inner JOIN drops a connection whose
  // other account has no users row. The EXISTS column is 0 or 1, hence the != 0 below.
  Statement s = store.prepare(
      "SELECT c.connection_id, c.date_created, u.user_id, u.first_name, u.last_name, u.company_name, u.mobile_number, "
      "u.role_id, EXISTS (SELECT 1 FROM user_photos p WHERE p.user_id = u.user_id) "
      "FROM connections c JOIN users u ON u.user_id = CASE WHEN c.user_a = ?1 THEN c.user_b ELSE c.user_a END "
      "WHERE c.user_a = ?1 OR c.user_b = ?1 ORDER BY u.last_name, u.first_name, c.connection_id");
  s.bind(1, viewer);
  while (s.step()) {
    out.push_back({{"connection_id", s.integer(0)},
                   {"date_created", s.text(1)},
                   {"user_id", s.text(2)},
                   {"first_name", s.text(3)},
                   {"last_name", s.text(4)},
                   {"company_name", s.text(5)},
                   {"mobile_number", s.is_null(6) ? nlohmann::json() : nlohmann::json(s.text(6))},
                   {"role_id", s.integer(7)},
                   {"has_profile_photo", s.integer(8) != 0}});
  }
  return out;
}

void ensure_support_connections(Store& store, const Clock& clock) {
  store.transaction([&] {
    if (!profile_record(store, kSupportUserId)) {
      NewUser support;
      support.user_id = kSupportUserId;
      support.mobile_number = kSupportMobileNumber;
      support.first_name = "TALVO";
      support.last_name = "Support";
      support.role_id = kSupportRoleId;
      support.tos_version = kCurrentTermsVersion;
      create_user(store, clock, support);
    }
    std::vector<std::string> unconnected;
    {
      // Ids are collected in their own block, so this query is finished before connect starts
      // inserting connections.
      Statement s = store.prepare(
          "SELECT user_id FROM users WHERE user_id != ?1 AND NOT EXISTS (SELECT 1 FROM connections c "
          "WHERE (c.user_a = ?1 AND c.user_b = users.user_id) OR (c.user_b = ?1 AND c.user_a = users.user_id))");
      s.bind(1, kSupportUserId);
      while (s.step()) unconnected.push_back(s.text(0));
    }
    for (const std::string& user_id : unconnected) connect(store, clock, kSupportUserId, user_id);
  });
}

}  // namespace talvo::people
