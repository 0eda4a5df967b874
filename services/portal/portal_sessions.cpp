/*
 * Stores portal sessions in one table keyed by the SHA-256 hex digest of a random token, with the
 * session's link, number and expiry. open_session clears expired rows and inserts the new one in a
 * single transaction. session_number hashes the presented token and matches it only on the same
 * link while the expiry is still ahead.
 */
#include "portal/portal_sessions.hpp"

#include "core/random.hpp"

namespace talvo::portal {

void migrate(Store& store) {
  // Deleting a share link deletes its sessions through the cascade.
  store.migrate("portal", {
      R"sql(
        CREATE TABLE portal_sessions (
          token_digest TEXT PRIMARY KEY,
          link_id TEXT NOT NULL REFERENCES share_links(link_id) ON DELETE CASCADE,
          mobile_number TEXT NOT NULL,
          expires_at INTEGER NOT NULL
        );
      )sql",
  });
}

std::string open_session(Store& store, std::string_view link_id, std::string_view mobile_number, std::int64_t now) {
  const std::string token = random_token();
  store.transaction([&] {
    // Expired rows are removed only here, when a session is opened; until then session_number
    // skips them through its own expiry test.
    store.prepare("DELETE FROM portal_sessions WHERE expires_at <= ?1").bind(1, now).run();
    store
        .prepare(
            "INSERT INTO portal_sessions (token_digest, link_id, mobile_number, expires_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, sha256_hex(token))
        .bind(2, link_id)
        .bind(3, mobile_number)
        .bind(4, now + kSessionLifetime.count())
        .run();
  });
  return token;
}

std::optional<std::string> session_number(Store& store, std::string_view token, std::string_view link_id,
                                          std::int64_t now) {
  // An empty token, meaning no cookie was sent, returns without touching the store.
  if (token.empty()) return std::nullopt;
  Statement s = store.prepare(
      "SELECT mobile_number FROM portal_sessions WHERE token_digest = ?1 AND link_id = ?2 AND expires_at > ?3");
  s.bind(1, sha256_hex(token)).bind(2, link_id).bind(3, now);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

}  // namespace talvo::portal
