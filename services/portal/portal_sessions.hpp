#pragma once
// Sessions of the share portal: one recipient, identified by number and texted code, on one link,
// for a fixed time. Only the token's digest is stored.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.hpp"

namespace talvo::portal {

inline constexpr std::chrono::seconds kSessionLifetime{30 * 60};

void migrate(Store& store);

// A new session; returns its token.
[[nodiscard]] std::string open_session(Store& store, std::string_view link_id, std::string_view mobile_number,
                                       std::int64_t now);

// The number a token is a session of on this link, while it lasts; any other link, an expired or
// an unknown token give nullopt.
[[nodiscard]] std::optional<std::string> session_number(Store& store, std::string_view token,
                                                        std::string_view link_id, std::int64_t now);

}  // namespace talvo::portal
