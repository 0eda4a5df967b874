#pragma once
// Session tokens. Every grant opens a family: one access token and one refresh token at a time,
// each refresh rotating both. Only SHA-256 digests of the tokens are stored.
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/router.hpp"
#include "store/store.hpp"

namespace talvo::auth {

inline constexpr std::chrono::seconds kAccessTokenLifetime{3600};
inline constexpr std::chrono::seconds kRefreshTokenLifetime{30 * 24 * 3600};
// A refresh token presented again this soon after its first use still answers a new pair: the
// client may refresh twice at once with the same token. Later reuse means the token leaked, and
// the whole family is revoked.
inline constexpr std::chrono::seconds kRefreshReuseGrace{10};

struct TokenSet {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
};

// `{access_token, token_type, expires_in, refresh_token}`.
[[nodiscard]] nlohmann::json token_response(const TokenSet& tokens);

// A session of an account.
TokenSet open_session(Store& store, const Clock& clock, std::string_view user_id, std::string_view mobile_number);
// A grant good only for creating the account of a verified number.
TokenSet open_signup_grant(Store& store, const Clock& clock, std::string_view mobile_number);
// Ends every sign-up grant of the number (once its account exists).
void close_signup_grants(Store& store, std::string_view mobile_number);

[[nodiscard]] std::optional<Principal> verify_access_token(Store& store, const Clock& clock,
                                                           std::string_view access_token);

// The rotated pair, or nullopt when the refresh token is unknown, expired or reused (which
// revokes its family), or belongs to a sign-up grant whose number has an account by now.
[[nodiscard]] std::optional<TokenSet> refresh(Store& store, const Clock& clock, std::string_view refresh_token);

}  // namespace talvo::auth
