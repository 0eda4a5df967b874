#pragma once
// Invitations to connect: pending rows only (an answer or a revocation ends the row), each with
// the pending direct workspace that stands for it in the workspace lists. An invitation to a
// number without an account waits for that number to sign up.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/service_context.hpp"
#include "store/store.hpp"

namespace talvo::people {

// Per sender, distinct numbers invited or looked up within a rolling hour.
inline constexpr int kNumbersPerHour = 20;
// Per sender and number, resends within a rolling hour (an invitation revoked and sent again
// counts as resent, so revoking does not reset the count).
inline constexpr int kResendsPerHour = 3;
inline constexpr std::chrono::seconds kLimitWindow{3600};

struct InvitationRow {
  std::int64_t invitation_id = 0;
  std::string from_user_id;
  std::optional<std::string> to_user_id;  // set once the number has an account
  std::string mobile_number;
  std::optional<std::string> first_name;  // as the sender named the person
  std::optional<std::string> last_name;
  std::string date_created;
  std::string date_sent;  // the last time it was sent
};

[[nodiscard]] std::optional<InvitationRow> find_invitation(Store& store, std::int64_t invitation_id);

// The invitations the user sent or received.
[[nodiscard]] std::vector<InvitationRow> invitations_involving(Store& store, std::string_view user_id);

// A pending invitation between the two in either direction; `to_number` also matches one sent to
// the number before it had an account.
[[nodiscard]] std::optional<InvitationRow> pending_between(Store& store, std::string_view from_user,
                                                           const std::optional<std::string>& to_user,
                                                           std::string_view to_number);

// Stores the invitation with its pending direct workspace.
InvitationRow create_invitation(Store& store, const Clock& clock, InvitationRow row);

// The invitation text, as texted to a number without an account, with the app links of `config`.
[[nodiscard]] std::string invitation_text(Store& store, const Config& config, const InvitationRow& row);
// Appends the invitation's text message to the configured outbox; 400 invitation-failed-to-send
// when it cannot.
void text_invitation(Store& store, const Clock& clock, const Config& config, const InvitationRow& row);

// Ends the invitation and removes its pending workspace; answers the workspace's id when there was one.
std::optional<std::string> end_invitation(Store& store, std::int64_t invitation_id);

// Accepts: connects the two, the pending workspace becoming the connection's. Answers the connection id.
std::int64_t accept_invitation(Store& store, const Clock& clock, const InvitationRow& row);

// A new account takes over the invitations sent to its number (and joins their pending
// workspaces); answers them.
std::vector<InvitationRow> claim_invitations(Store& store, const Clock& clock, std::string_view user_id,
                                             std::string_view mobile_number);

// The record as `viewer` (its sender or receiver) sees it: `user` is the other party.
[[nodiscard]] nlohmann::json invitation_json(Store& store, const InvitationRow& row, std::string_view viewer);
// {sent, received}, newest first.
[[nodiscard]] nlohmann::json invitations_json(Store& store, std::string_view viewer);

// Counts `number` against the sender's hourly budget of distinct numbers; false (nothing counted)
// when it is new and the budget is spent.
[[nodiscard]] bool admit_number(Store& store, const Clock& clock, std::string_view user_id, std::string_view number);
// Counts one sending of an invitation from the user to the number; false (nothing counted) when
// the first sending and kResendsPerHour more already happened within the hour.
[[nodiscard]] bool admit_send(Store& store, const Clock& clock, std::string_view user_id, std::string_view number);

}  // namespace talvo::people
