#pragma once
// Connections: two accounts that know each other, each pair once, with the direct workspace that
// belongs to it. The support account is connected to every account.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "store/store.hpp"

namespace talvo::people {

inline constexpr std::string_view kSupportUserId = "support00000000000000001";
// Reserved: no texted code is sent to it, so nobody signs in as the support account.
inline constexpr std::string_view kSupportMobileNumber = "+12015550190";

struct ConnectionRow {
  std::int64_t connection_id = 0;
  std::string user_a;
  std::string user_b;
  std::string date_created;
};

[[nodiscard]] std::optional<ConnectionRow> find_connection(Store& store, std::int64_t connection_id);
[[nodiscard]] std::optional<std::int64_t> connection_between(Store& store, std::string_view user_a,
                                                             std::string_view user_b);
[[nodiscard]] std::vector<ConnectionRow> connections_of(Store& store, std::string_view user_id);
// The other user of the connection.
[[nodiscard]] const std::string& other_user(const ConnectionRow& row, std::string_view user_id);

// Connects the two (once) and gives the connection its direct workspace: `pending_workspace_id`
// (an invitation's conversation) when it still exists, else a new one owned by `owner`. Answers
// the connection id; an existing connection is answered as it is.
std::int64_t connect(Store& store, const Clock& clock, std::string_view owner, std::string_view other,
                     const std::optional<std::string>& pending_workspace_id = {});

struct RemovedWorkspace {
  std::string workspace_id;
  std::vector<std::string> members;
};
// Deletes the connection and its direct workspaces, answering those workspaces.
std::vector<RemovedWorkspace> remove_connection(Store& store, std::int64_t connection_id);

// The viewer's connections as GET /connections answers them, by last and first name.
[[nodiscard]] nlohmann::json connections_json(Store& store, std::string_view viewer);

// Creates the support account when it is missing and connects every account to it.
void ensure_support_connections(Store& store, const Clock& clock);

}  // namespace talvo::people
