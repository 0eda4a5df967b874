#pragma once
// Membership changes beyond joining: members leaving or being removed, and the connections other
// members propose, which wait for the owner to accept or decline them.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/store.hpp"

namespace talvo::workspaces {

// False when the user was not a member.
bool remove_member(Store& store, std::string_view workspace_id, std::string_view user_id);

// False when the user was requested already.
bool add_member_request(Store& store, std::string_view workspace_id, std::string_view user_id,
                        std::string_view requested_by, std::string_view date);
// False when there was no such request.
bool remove_member_request(Store& store, std::string_view workspace_id, std::string_view user_id);
[[nodiscard]] bool is_requested(Store& store, std::string_view workspace_id, std::string_view user_id);

// [{workspace_id, user_id}] of the requests awaiting `owner_id`, oldest first.
[[nodiscard]] nlohmann::json requests_awaiting(Store& store, std::string_view owner_id);

}  // namespace talvo::workspaces
