/*
 * Serves the /auth routes and answers the router's bearer-token checks. A client asks for a texted
 * code, trades it at /oauth/token for either a session (the number has an account) or a sign-up
 * grant (no account, and only when the request carries the sign-up header), and /signup turns that
 * grant into an account plus a session inside one transaction. Refresh tokens are exchanged at
 * /oauth/refresh-token. Code issuing, checking and token storage are delegated to the auth
 * helpers; this file adds the request checks and the choice between the outcomes.
 */
#include "auth/auth_service.hpp"

#include <algorithm>

#include "auth/codes.hpp"
#include "auth/tokens.hpp"
#include "core/validate.hpp"
#include "people/connection_routes.hpp"
#include "people/connections.hpp"
#include "people/users.hpp"

namespace talvo {
namespace {

using namespace auth;

// The sign-up screens mark their requests with this header.
bool in_signup_flow(const Request& request) { return request.header("rootsource") == "account_creation"; }

// Strips spaces, tabs, CR and LF from both ends only: "  Ana Li\n" becomes "Ana Li".
std::string trimmed(std::string text) {
  const auto not_space = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
  // The reverse iterator's base points just past the last kept character; a string of only
  // whitespace was already emptied by the first erase.
  text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
  return text;
}

// A missing optional field becomes "". The length limit applies after trimming and counts bytes,
// so with a limit of 100 a 101-byte name is refused while 100 bytes of text plus surrounding
// spaces pass.
std::string account_text(const nlohmann::json& body, const char* field, bool required, std::size_t limit) {
  std::string text = trimmed(required ? require_string(body, field) : optional_string(body, field).value_or(""));
  if (required && text.empty()) throw_invalid_request(std::string("The field `") + field + "` must not be blank.");
  if (text.size() > limit) {
    throw_invalid_request(std::string("The field `") + field + "` must be at most " + std::to_string(limit) +
                          " characters long.");
  }
  return text;
}

// The can_retry flag travels in the error's details so the client knows whether to ask for the
// same code again or request a new one.
[[noreturn]] void throw_code_refused(bool can_retry) {
  throw ApiError(
      401, "passwordless_mobile_authentication_failed",
      can_retry ? "The verification code is not correct." : "This code can no longer be used; request a new code.",
      {{"can_retry", can_retry}});
}

}  // namespace

// One code row per number, a log of code requests for the rate limit, locks, and token families
// that own the access and refresh tokens, which cascade away with the family and, through it, with
// the user.
void migrate_auth(Store& store) {
  store.migrate("auth", {R"sql(
    CREATE TABLE auth_codes (
      mobile_number TEXT PRIMARY KEY,
      code_digest TEXT NOT NULL,
      expires_at INTEGER NOT NULL,
      wrong_tries INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE auth_code_requests (
      mobile_number TEXT NOT NULL,
      requested_at INTEGER NOT NULL
    );
    CREATE INDEX auth_code_requests_by_number ON auth_code_requests (mobile_number, requested_at);
    CREATE TABLE auth_locks (
      mobile_number TEXT PRIMARY KEY,
      locked_until INTEGER NOT NULL
    );
    -- user_id is NULL for a sign-up grant, which has no account yet.
    CREATE TABLE auth_families (
      family_id TEXT PRIMARY KEY,
      user_id TEXT REFERENCES users(user_id) ON DELETE CASCADE,
      mobile_number TEXT NOT NULL,
      signup_only INTEGER NOT NULL,
      created_at INTEGER NOT NULL
    );
    CREATE INDEX auth_families_by_user ON auth_families (user_id);
    CREATE INDEX auth_families_by_number ON auth_families (mobile_number);
    CREATE TABLE auth_access_tokens (
      token_digest TEXT PRIMARY KEY,
      family_id TEXT NOT NULL REFERENCES auth_families(family_id) ON DELETE CASCADE,
      expires_at INTEGER NOT NULL
    );
    CREATE INDEX auth_access_tokens_by_family ON auth_access_tokens (family_id);
    CREATE INDEX auth_access_tokens_by_expiry ON auth_access_tokens (expires_at);
    CREATE TABLE auth_refresh_tokens (
      token_digest TEXT PRIMARY KEY,
      family_id TEXT NOT NULL REFERENCES auth_families(family_id) ON DELETE CASCADE,
      expires_at INTEGER NOT NULL,
      used_at INTEGER
    );
    CREATE INDEX auth_refresh_tokens_by_family ON auth_refresh_tokens (family_id);
    CREATE INDEX auth_refresh_tokens_by_expiry ON auth_refresh_tokens (expires_at);
  )sql"});
}

AuthService::AuthService(ServiceContext& context) : context_(context) {}

std::optional<Principal> AuthService::verify(std::string_view bearer_token) const {
  return verify_access_token(context_.store, context_.clock, bearer_token);
}

void AuthService::register_routes(Router& router) {
  // A plain reference, so the handlers capture the context itself rather than this service object.
  ServiceContext& context = context_;
  router.under("/auth")
      .add("GET", "/mobile-verification-code/{number}", Access::Public,
           [&context](RequestContext& request) {
             const std::string& number = request.param("number");
             check_mobile_number(number);
             // The support account's number never gets a code, whatever the flow.
             if (number == people::kSupportMobileNumber) {
               throw ApiError(403, "reserved-number", "This number belongs to TALVO Support and cannot sign in.");
             }
             // In the sign-up flow an existing number is refused before a code is issued, so no
             // text goes out for it.
             if (in_signup_flow(request.request()) && people::user_id_for_number(context.store, number)) {
               throw ApiError(400, "invalid-account-information",
                              "This number already has an account; sign in instead.");
             }
             // May throw on its own: 429 when the number is locked or over the limit, 400 when the
             // outbox cannot be written.
             send_code(context.store, context.clock, context.config.sms_outbox, number);
             // expires_in is in seconds, the unit the code store adds to the current time.
             return Response::json(200, {{"mobile_number", number}, {"expires_in", kCodeLifetime.count()}});
           })
      .add("POST", "/oauth/token", Access::Public,
           [&context](RequestContext& request) {
             const nlohmann::json& body = request.json();
             if (require_string(body, "grant_type") != "passwordless-sms") {
               throw_invalid_request("The field `grant_type` must be \"passwordless-sms\".");
             }
             const std::string number = require_mobile_number(body, "mobile_number");
             const std::string code = require_string(body, "verification_code");
             // Malformed codes are refused here, before check_code, so they never count as wrong
             // tries against the stored code.
             if (code.size() != kCodeDigits ||
                 !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
               throw_invalid_request("The field `verification_code` must be 6 digits.");
             }
             // Both refusals throw, so only an accepted code continues past the switch; an
             // accepted code has already been deleted.
             switch (check_code(context.store, context.clock, number, code)) {
               case CodeCheck::Accepted:
                 break;
               case CodeCheck::WrongCanRetry:
                 throw_code_refused(true);
               case CodeCheck::Refused:
                 throw_code_refused(false);
             }
             // An existing account gets a full session whether or not the request came from the
             // sign-up screens.
             if (const auto user_id = people::user_id_for_number(context.store, number)) {
               return Response::json(200, token_response(open_session(context.store, context.clock, *user_id, number)));
             }
             // Outside the sign-up flow an unknown number gets 404, and the consumed code cannot
             // be used for a retry.
             if (!in_signup_flow(request.request())) {
               throw ApiError(404, "account-not-found", "No account uses this mobile number; create an account first.");
             }
             return Response::json(200, token_response(open_signup_grant(context.store, context.clock, number)));
           })
      .add("POST", "/oauth/refresh-token", Access::Public,
           [&context](RequestContext& request) {
             const std::string token = require_string(request.json(), "refresh_token");
             // An empty token is refused without a lookup.
             const auto tokens = token.empty() ? std::nullopt : refresh(context.store, context.clock, token);
             if (!tokens) {
               throw ApiError(401, "invalid-refresh-token", "The refresh token is invalid, used or expired.");
             }
             return Response::json(200, token_response(*tokens));
           })
      .add("POST", "/signup", Access::SignupGrant,
           [&context](RequestContext& request) {
             const nlohmann::json& body = request.json();
             people::NewUser user;
             user.first_name = account_text(body, "first_name", true, 100);
             user.last_name = account_text(body, "last_name", true, 100);
             user.company_name = account_text(body, "company_name", false, 200);
             user.email_address = account_text(body, "email_address", false, 254);
             user.mobile_number = require_mobile_number(body, "mobile_number");
             const Principal& caller = request.principal();
             // A caller holding a full session already has an account, so only a sign-up grant may
             // create one.
             if (!caller.signup_only) {
               throw ApiError(400, "invalid-account-information", "This number already has an account.");
             }
             // The body's number must be the one the grant was issued for, so a grant for one
             // number cannot create an account for another.
             if (user.mobile_number != caller.mobile_number) {
               throw ApiError(400, "mobile-number-authorization-failure",
                              "The mobile number is not the one verified for this sign-up.");
             }
             // The account check is repeated inside the transaction so two sign-ups with one
             // number cannot both create accounts; a throw anywhere here keeps none of the user,
             // the welcome or the closed grants.
             const auto [user_id, tokens] = context.store.transaction([&] {
               if (people::user_id_for_number(context.store, user.mobile_number)) {
                 throw ApiError(400, "invalid-account-information", "This number already has an account.");
               }
               const std::string id = people::create_user(context.store, context.clock, user);
               people::welcome_account(context, id, user.mobile_number);
               // Closing the grants makes the one just used unusable for a second sign-up.
               close_signup_grants(context.store, user.mobile_number);
               return std::pair(id, open_session(context.store, context.clock, id, user.mobile_number));
             });
             nlohmann::json answer = token_response(tokens);
             answer["user_id"] = user_id;
             return Response::json(200, answer);
           })
      .add("GET", "/latest-app-versions", Access::Public, [&context](RequestContext&) {
        // Both values come straight from the configuration.
        return Response::json(200, {{"latest_version", context.config.latest_version},
                                    {"required_version", context.config.required_version}});
      });
}

}  // namespace talvo
