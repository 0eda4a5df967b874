/*
 * Stores and checks the hub tokens that negotiate hands out, and registers the /realtime routes.
 * Tokens are stored only as SHA-256 digests, with an expiry in Unix seconds. Issuing a token
 * purges expired rows in the same transaction as the insert. The lookup also filters on expiry, so
 * an expired row not yet purged still fails. Deleting a user cascades to its tokens.
 */
#include "realtime/realtime_service.hpp"

#include <nlohmann/json.hpp>

#include "core/random.hpp"

namespace talvo {

void migrate_realtime(Store& store) {
  store.migrate("realtime", {R"sql(
    CREATE TABLE realtime_hub_tokens (
      token_digest TEXT PRIMARY KEY,
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      expires_at INTEGER NOT NULL
    );
    CREATE INDEX realtime_hub_tokens_by_user ON realtime_hub_tokens(user_id);
  )sql"});
}

std::string issue_hub_token(Store& store, const Clock& clock, std::string_view user_id) {
  const std::int64_t now = clock.unix_seconds();
  std::string token = random_token();
  store.transaction([&] {
    // The purge removes expired tokens of every user, not only this one.
    store.prepare("DELETE FROM realtime_hub_tokens WHERE expires_at <= ?1").bind(1, now).run();
    store.prepare("INSERT INTO realtime_hub_tokens (token_digest, user_id, expires_at) VALUES (?1, ?2, ?3)")
        .bind(1, sha256_hex(token))
        .bind(2, user_id)
        .bind(3, now + std::chrono::seconds(kHubTokenLifetime).count())
        .run();
  });
  return token;
}

std::optional<std::string> hub_token_user(Store& store, const Clock& clock, std::string_view token) {
  // An empty token is refused without a query.
  if (token.empty()) return std::nullopt;
  Statement lookup = store.prepare("SELECT user_id FROM realtime_hub_tokens WHERE token_digest = ?1 AND expires_at > ?2");
  lookup.bind(1, sha256_hex(token)).bind(2, clock.unix_seconds());
  if (!lookup.step()) return std::nullopt;
  return lookup.text(0);
}

void register_realtime_routes(Router& router, ServiceContext& context) {
  router.under("/realtime")
      .add("POST", "/negotiate", Access::User,
           [&context](RequestContext& request) {
             // Each negotiate issues a new token, and earlier tokens stay valid until they expire.
             const std::string token = issue_hub_token(context.store, context.clock, request.user_id());
             return Response::json(200, {{"url", context.config.public_base_url + "/realtime/hub"},
                                         {"accessToken", token}});
           })
      // The hub itself is reached by a WebSocket upgrade, which the network layer hands over.
      .add("GET", "/hub", Access::Public, [](RequestContext&) -> Response {
        // Reached only by a GET that the network layer did not take as a WebSocket upgrade.
        throw ApiError(400, "invalid-request", "This endpoint accepts WebSocket connections only.");
      });
}

}  // namespace talvo
