/*
 * Issues and checks the texted sign-in codes, keeping each only as a digest salted with its key.
 * issue_code runs in one transaction: an active lock refuses at once; otherwise stale request rows
 * are pruned, too many recent requests set a lock, and else the key's code is replaced, the
 * request logged and the code texted through the outbox when asked. check_code consumes a code
 * when it is accepted, expired or on its last allowed wrong try. send_code is the plain case in
 * which the number is both key and recipient.
 */
#include "auth/codes.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "core/http.hpp"
#include "core/random.hpp"
#include "people/sms_outbox.hpp"

namespace talvo::auth {
namespace {

// Codes are kept only as digests, salted with the number so equal codes differ.
std::string code_digest(std::string_view mobile_number, std::string_view code) {
  return sha256_hex(std::string(mobile_number) + ':' + std::string(code));
}

[[noreturn]] void throw_locked() {
  throw ApiError(429, "attempt-limit-exceeded",
                 "Too many codes were requested for this number; it is locked for 5 minutes.");
}

}  // namespace

void send_code(Store& store, const Clock& clock, const std::filesystem::path& outbox, std::string_view mobile_number) {
  issue_code(store, clock, outbox, {mobile_number, mobile_number, kCodeLifetime, true});
}

void issue_code(Store& store, const Clock& clock, const std::filesystem::path& outbox, const ScopedCode& request) {
  const std::string_view key = request.key;
  const std::int64_t now = clock.unix_seconds();
  // The transaction only reports the limit; the 429 is thrown after it commits, so the lock row
  // written below is kept rather than rolled back.
  const bool over_limit = store.transaction([&] {
    {
      Statement lock = store.prepare("SELECT locked_until FROM auth_locks WHERE mobile_number = ?1");
      lock.bind(1, key);
      // A lock still in force refuses without logging a request.
      if (lock.step() && lock.integer(0) > now) return true;
    }
    store.prepare("DELETE FROM auth_locks WHERE mobile_number = ?1").bind(1, key).run();
    // Prunes every number's rows, not only this one's: with a window of W seconds a request at now
    // − W is dropped and one at now − W + 1 still counts.
    store.prepare("DELETE FROM auth_code_requests WHERE requested_at <= ?1").bind(1, now - kCodeWindow.count()).run();

    std::int64_t recent = 0;
    {
      Statement count = store.prepare("SELECT COUNT(*) FROM auth_code_requests WHERE mobile_number = ?1");
      count.bind(1, key);
      count.step();
      recent = count.integer(0);
    }
    // Counts the earlier requests only, so with a limit of N the first N requests in a window
    // succeed and the next one locks.
    if (recent >= kCodesPerWindow) {
      store.prepare("INSERT INTO auth_locks (mobile_number, locked_until) VALUES (?1, ?2)")
          .bind(1, key)
          .bind(2, now + kLockDuration.count())
          .run();
      // The window is cleared with the lock, so counting starts afresh once the lock ends.
      store.prepare("DELETE FROM auth_code_requests WHERE mobile_number = ?1").bind(1, key).run();
      // An outstanding code stays usable: the lock is against texting, not against signing in.
      return true;
    }

    const std::string code = random_digits(kCodeDigits);
    // The upsert replaces any earlier code for the key and resets its wrong tries, so only the
    // newest code is valid.
    store
        .prepare(
            "INSERT INTO auth_codes (mobile_number, code_digest, expires_at, wrong_tries) VALUES (?1, ?2, ?3, 0) "
            "ON CONFLICT(mobile_number) DO UPDATE SET code_digest = excluded.code_digest, "
            "expires_at = excluded.expires_at, wrong_tries = 0")
        .bind(1, key)
        .bind(2, code_digest(key, code))
        .bind(3, now + request.lifetime.count())
        .run();
    store.prepare("INSERT INTO auth_code_requests (mobile_number, requested_at) VALUES (?1, ?2)")
        .bind(1, key)
        .bind(2, now)
        .run();
    // Without texting the code is stored and counted, and this function returns nothing more.
    if (!request.text) return false;
    // Texted last, inside the transaction: when the outbox cannot be written nothing is kept.
    if (!people::append_to_outbox(outbox, {{"mobile_number", request.mobile_number},
                                           {"code", code},
                                           {"at", iso8601(clock.now())}})) {
      std::cerr << "cannot append to the SMS outbox " << outbox << '\n';
      throw ApiError(400, "code-failed-to-send", "The verification code could not be sent.");
    }
    std::cerr << "[sms] to " << request.mobile_number << ": your TALVO verification code is " << code << std::endl;
    return false;
  });
  if (over_limit) throw_locked();
}

// Each call reads and updates the code row inside one transaction, so two checks of the same code
// cannot both succeed.
CodeCheck check_code(Store& store, const Clock& clock, std::string_view mobile_number, std::string_view code) {
  return store.transaction([&] {
    std::string digest;
    std::int64_t expires_at = 0;
    std::int64_t wrong_tries = 0;
    {
      Statement select =
          store.prepare("SELECT code_digest, expires_at, wrong_tries FROM auth_codes WHERE mobile_number = ?1");
      select.bind(1, mobile_number);
      // No code on file for the number is a plain refusal with no retry.
      if (!select.step()) return CodeCheck::Refused;
      digest = select.text(0);
      expires_at = select.integer(1);
      wrong_tries = select.integer(2);
    }
    // A code expiring exactly now already counts as expired, and an expired code is deleted.
    if (expires_at <= clock.unix_seconds()) {
      store.prepare("DELETE FROM auth_codes WHERE mobile_number = ?1").bind(1, mobile_number).run();
      return CodeCheck::Refused;
    }
    if (digest == code_digest(mobile_number, code)) {
      store.prepare("DELETE FROM auth_codes WHERE mobile_number = ?1").bind(1, mobile_number).run();
      return CodeCheck::Accepted;
    }
    // With K wrong tries allowed, wrong tries 1 to K − 1 return WrongCanRetry and the Kth deletes
    // the code and refuses.
    if (wrong_tries + 1 >= kWrongTriesPerCode) {
      store.prepare("DELETE FROM auth_codes WHERE mobile_number = ?1").bind(1, mobile_number).run();
      return CodeCheck::Refused;
    }
    store.prepare("UPDATE auth_codes SET wrong_tries = wrong_tries + 1 WHERE mobile_number = ?1")
        .bind(1, mobile_number)
        .run();
    return CodeCheck::WrongCanRetry;
  });
}

}  // namespace talvo::auth
