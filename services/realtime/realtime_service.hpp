#pragma once
// Real-time service (/realtime): negotiate hands a signed-in user a hub address and a hub
// token of its own. Hub tokens are kept (as digests) across restarts, so a client whose
// connection dropped with the services reconnects with the token it already holds.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

inline constexpr std::chrono::hours kHubTokenLifetime{24};

// Runs after migrate_people (hub tokens reference users).
void migrate_realtime(Store& store);
void register_realtime_routes(Router& router, ServiceContext& context);

// A fresh hub token for `user_id`.
[[nodiscard]] std::string issue_hub_token(Store& store, const Clock& clock, std::string_view user_id);
// The user a hub token belongs to, while it is valid.
[[nodiscard]] std::optional<std::string> hub_token_user(Store& store, const Clock& clock, std::string_view token);

}  // namespace talvo
