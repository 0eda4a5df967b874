#pragma once
// Direct workspaces tied to the people module's records: the pending conversation of an
// invitation (`invitation_id`) and the conversation of a connection (`connection_id`).
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "store/store.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo::workspaces {

// Owned by the sender; the receiver is a member once they have an account.
WorkspaceRow create_pending_direct_workspace(Store& store, const Clock& clock, std::string_view sender,
                                             const std::optional<std::string>& receiver,
                                             std::string_view invitation_id);

[[nodiscard]] std::optional<WorkspaceRow> pending_workspace_of(Store& store, std::string_view invitation_id);
[[nodiscard]] std::optional<WorkspaceRow> connection_workspace_of(Store& store, std::string_view connection_id);

// The pending conversation becomes the connection's.
void bind_to_connection(Store& store, std::string_view workspace_id, std::string_view connection_id);

// Whether both users are members of one workspace.
[[nodiscard]] bool share_a_workspace(Store& store, std::string_view user_a, std::string_view user_b);

}  // namespace talvo::workspaces
