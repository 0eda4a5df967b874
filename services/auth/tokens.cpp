/*
 * Issues, checks and rotates session tokens, grouped into families in the store. open_session and
 * open_signup_grant both go through open_family, which in one transaction prunes expired rows,
 * inserts a family row and gets a fresh access and refresh pair from issue_pair. Only sha256_hex
 * digests are written, so verify_access_token and refresh hash the presented token and look it up
 * joined to its family row. refresh records a refresh token's first use, drops the whole family on
 * a late reuse or on a sign-up grant whose number now has an account, and otherwise issues a new
 * pair in the same family.
 */
#include "auth/tokens.hpp"

#include "core/random.hpp"
#include "people/users.hpp"

namespace talvo::auth {
namespace {

// An expires_at equal to now counts as expired, matching the strict > in the lookups. Families are
// removed only once neither token table holds a row for them.
void forget_expired(Store& store, std::int64_t now) {
  store.prepare("DELETE FROM auth_access_tokens WHERE expires_at <= ?1").bind(1, now).run();
  store.prepare("DELETE FROM auth_refresh_tokens WHERE expires_at <= ?1").bind(1, now).run();
  store
      .prepare(
          "DELETE FROM auth_families WHERE NOT EXISTS (SELECT 1 FROM auth_refresh_tokens r WHERE r.family_id = "
          "auth_families.family_id) AND NOT EXISTS (SELECT 1 FROM auth_access_tokens a WHERE a.family_id = "
          "auth_families.family_id)")
      .run();
}

// expires_in is the relative access lifetime (3600), while the rows hold absolute times: with now
// = 1000 the access row expires at 4600 and the refresh row at 1000 + 2592000. Both callers run
// this inside their transaction, so a family never ends up with only one of the two tokens.
TokenSet issue_pair(Store& store, const Clock& clock, std::string_view family_id) {
  const std::int64_t now = clock.unix_seconds();
  TokenSet tokens{random_token(), random_token(), kAccessTokenLifetime.count()};
  store.prepare("INSERT INTO auth_access_tokens (token_digest, family_id, expires_at) VALUES (?1, ?2, ?3)")
      .bind(1, sha256_hex(tokens.access_token))
      .bind(2, family_id)
      .bind(3, now + kAccessTokenLifetime.count())
      .run();
  store.prepare("INSERT INTO auth_refresh_tokens (token_digest, family_id, expires_at) VALUES (?1, ?2, ?3)")
      .bind(1, sha256_hex(tokens.refresh_token))
      .bind(2, family_id)
      .bind(3, now + kRefreshTokenLifetime.count())
      .run();
  return tokens;
}

TokenSet open_family(Store& store, const Clock& clock, std::optional<std::string_view> user_id,
                     std::string_view mobile_number) {
  // The prune, the family insert and both token inserts commit together or not at all.
  return store.transaction([&] {
    forget_expired(store, clock.unix_seconds());
    const std::string family_id = random_hex(16);
    Statement insert = store.prepare(
        "INSERT INTO auth_families (family_id, user_id, mobile_number, signup_only, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, family_id);
    // With no user id the row stores SQL NULL and bind 4 gets true, so signup_only = 1 marks the
    // family as a sign-up grant for close_signup_grants and refresh.
    if (user_id) {
      insert.bind(2, *user_id);
    } else {
      insert.bind(2, nullptr);
    }
    insert.bind(3, mobile_number).bind(4, !user_id).bind(5, clock.unix_seconds()).run();
    return issue_pair(store, clock, family_id);
  });
}

// Only the family row is deleted; the joins in verify_access_token and refresh need that row, so
// its tokens stop being accepted.
void revoke_family(Store& store, std::string_view family_id) {
  store.prepare("DELETE FROM auth_families WHERE family_id = ?1").bind(1, family_id).run();
}

}  // namespace

nlohmann::json token_response(const TokenSet& tokens) {
  return {{"access_token", tokens.access_token},
          {"token_type", "Bearer"},
          {"expires_in", tokens.expires_in},
          {"refresh_token", tokens.refresh_token}};
}

TokenSet open_session(Store& store, const Clock& clock, std::string_view user_id, std::string_view mobile_number) {
  return open_family(store, clock, user_id, mobile_number);
}

TokenSet open_signup_grant(Store& store, const Clock& clock, std::string_view mobile_number) {
  return open_family(store, clock, std::nullopt, mobile_number);
}

void close_signup_grants(Store& store, std::string_view mobile_number) {
  store.prepare("DELETE FROM auth_families WHERE signup_only = 1 AND mobile_number = ?1").bind(1, mobile_number).run();
}

// A sign-up grant's NULL user id comes back as an empty string, and its third field tells it apart
// from a session.
std::optional<Principal> verify_access_token(Store& store, const Clock& clock, std::string_view access_token) {
  Statement select = store.prepare(
      "SELECT f.user_id, f.mobile_number, f.signup_only FROM auth_access_tokens a "
      "JOIN auth_families f ON f.family_id = a.family_id WHERE a.token_digest = ?1 AND a.expires_at > ?2");
  select.bind(1, sha256_hex(access_token)).bind(2, clock.unix_seconds());
  if (!select.step()) return std::nullopt;
  return Principal{select.is_null(0) ? std::string() : select.text(0), select.text(1), select.integer(2) != 0};
}

std::optional<TokenSet> refresh(Store& store, const Clock& clock, std::string_view refresh_token) {
  const std::string digest = sha256_hex(refresh_token);
  // now is read once, so the expiry test, the reuse test and the recorded used_at all use the same
  // instant.
  const std::int64_t now = clock.unix_seconds();
  return store.transaction([&]() -> std::optional<TokenSet> {
    std::string family_id;
    std::string mobile_number;
    bool signup_only = false;
    std::optional<std::int64_t> used_at;
    {
      Statement select = store.prepare(
          "SELECT r.family_id, r.used_at, f.mobile_number, f.signup_only FROM auth_refresh_tokens r "
          "JOIN auth_families f ON f.family_id = r.family_id WHERE r.token_digest = ?1 AND r.expires_at > ?2");
      select.bind(1, digest).bind(2, now);
      // Covers an unknown or expired token and a token whose family was revoked.
      if (!select.step()) return std::nullopt;
      family_id = select.text(0);
      if (!select.is_null(1)) used_at = select.integer(1);
      mobile_number = select.text(2);
      signup_only = select.integer(3) != 0;
    }
    // If first used at 100, a second call at 110 still gets a pair (110 - 100 = 10, not above 10),
    // while one at 111 revokes the family.
    if (used_at && now - *used_at > kRefreshReuseGrace.count()) {
      revoke_family(store, family_id);
      return std::nullopt;
    }
    // A grant for a number that has since gained an account is closed instead of renewed.
    if (signup_only && people::user_id_for_number(store, mobile_number)) {
      revoke_family(store, family_id);
      return std::nullopt;
    }
    // Only the first use is recorded, so the grace window always counts from that moment and not
    // from later retries.
    if (!used_at) {
      store.prepare("UPDATE auth_refresh_tokens SET used_at = ?2 WHERE token_digest = ?1")
          .bind(1, digest)
          .bind(2, now)
          .run();
    }
    forget_expired(store, now);
    return issue_pair(store, clock, family_id);
  });
}

}  // namespace talvo::auth
