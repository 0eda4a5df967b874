/*
 * Single statements on workspace membership and member requests; each boolean result comes from
 * the store's changed-row count, so it tells whether the statement touched a row.
 */
#include "workspaces/member_requests.hpp"

namespace talvo::workspaces {

bool remove_member(Store& store, std::string_view workspace_id, std::string_view user_id) {
  store.prepare("DELETE FROM workspace_members WHERE workspace_id = ?1 AND user_id = ?2")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .run();
  // Read straight after run so the count is this delete's.
  return store.changes() > 0;
}

bool add_member_request(Store& store, std::string_view workspace_id, std::string_view user_id,
                        std::string_view requested_by, std::string_view date) {
  // A conflicting request row is skipped rather than raising an error, so a repeated request
  // leaves changes() at zero and returns false.
  store
      .prepare(
          "INSERT INTO workspace_member_requests (workspace_id, user_id, requested_by, date_requested) "
          "VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .bind(3, requested_by)
      .bind(4, date)
      .run();
  return store.changes() > 0;
}

bool remove_member_request(Store& store, std::string_view workspace_id, std::string_view user_id) {
  store.prepare("DELETE FROM workspace_member_requests WHERE workspace_id = ?1 AND user_id = ?2")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .run();
  return store.changes() > 0;
}

bool is_requested(Store& store, std::string_view workspace_id, std::string_view user_id) {
  Statement s = store.prepare("SELECT 1 FROM workspace_member_requests WHERE workspace_id = ?1 AND user_id = ?2");
  s.bind(1, workspace_id).bind(2, user_id);
  // True when at least one row matches.
  return s.step();
}

nlohmann::json requests_awaiting(Store& store, std::string_view owner_id) {
  nlohmann::json out = nlohmann::json::array();
  // rowid breaks ties between requests of the same date; an owner with none gets an empty array.
  Statement s = store.prepare(
      "SELECT r.workspace_id, r.user_id FROM workspace_member_requests r "
      "JOIN workspaces w ON w.workspace_id = r.workspace_id WHERE w.owner_id = ?1 "
      "ORDER BY r.date_requested, r.rowid");
  s.bind(1, owner_id);
  while (s.step()) out.push_back({{"workspace_id", s.text(0)}, {"user_id", s.text(1)}});
  return out;
}

}  // namespace talvo::workspaces
