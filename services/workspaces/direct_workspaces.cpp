/*
 * Stores and finds direct workspaces: one is created pending for an invitation, with the sender
 * and, if known, the receiver as members, found by that invitation id, then rebound to a
 * connection id and found by that instead. share_a_workspace tells whether two users meet in any
 * workspace.
 */
#include "workspaces/direct_workspaces.hpp"

#include "core/records.hpp"

namespace talvo::workspaces {
namespace {

// column_test is pasted into the SQL text and must refer to ?1, which binds id; when several rows
// match, the oldest, then the lowest id, is returned.
std::optional<WorkspaceRow> direct_workspace_where(Store& store, std::string_view column_test, std::string_view id) {
  Statement s = store.prepare(std::string("SELECT workspace_id FROM workspaces WHERE is_direct = 1 AND ") +
                              std::string(column_test) + " ORDER BY date_created, workspace_id LIMIT 1");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return find_workspace(store, s.text(0));
}

}  // namespace

WorkspaceRow create_pending_direct_workspace(Store& store, const Clock& clock, std::string_view sender,
                                             const std::optional<std::string>& receiver,
                                             std::string_view invitation_id) {
  WorkspaceRow row{new_record_id(), "", true, false, std::string(sender), std::nullopt, std::string(invitation_id),
                   iso8601(clock.now()), false};
  // The workspace and its memberships are written together or not at all.
  store.transaction([&] {
    insert_workspace(store, row);
    add_member(store, clock, row.workspace_id, sender);
    if (receiver) add_member(store, clock, row.workspace_id, *receiver);
  });
  return row;
}

std::optional<WorkspaceRow> pending_workspace_of(Store& store, std::string_view invitation_id) {
  return direct_workspace_where(store, "invitation_id = ?1", invitation_id);
}

std::optional<WorkspaceRow> connection_workspace_of(Store& store, std::string_view connection_id) {
  return direct_workspace_where(store, "connection_id = ?1", connection_id);
}

void bind_to_connection(Store& store, std::string_view workspace_id, std::string_view connection_id) {
  // Clearing invitation_id means pending_workspace_of stops finding the workspace once
  // connection_workspace_of can.
  store.prepare("UPDATE workspaces SET connection_id = ?2, invitation_id = NULL WHERE workspace_id = ?1")
      .bind(1, workspace_id)
      .bind(2, connection_id)
      .run();
}

bool share_a_workspace(Store& store, std::string_view user_a, std::string_view user_b) {
  Statement s = store.prepare(
      "SELECT EXISTS (SELECT 1 FROM workspace_members a JOIN workspace_members b ON b.workspace_id = a.workspace_id "
      "WHERE a.user_id = ?1 AND b.user_id = ?2)");
  s.bind(1, user_a).bind(2, user_b);
  // With user_a equal to user_b this is true whenever that user is in any workspace.
  return s.step() && s.integer(0) != 0;
}

}  // namespace talvo::workspaces
