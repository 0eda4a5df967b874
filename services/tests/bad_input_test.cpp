// Hostile and malformed requests against every endpoint of authentication, people and push:
// each gets a clear JSON error and changes nothing.
#include <gtest/gtest.h>

#include "testing/accounts.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

// Which credential send attaches: None sends no Authorization header, Bogus a token the server
// never issued, SignupGrant the token from an SMS grant taken in the sign-up flow, and Session the
// token of the fully signed-up account.
enum class Caller { None, Bogus, SignupGrant, Session };

// One table row for run: the request to make and the answer it must get back.
struct BadRequest {
  const char* method;
  std::string path;  // "{me}" stands for the caller's user id
  std::string body;
  Caller caller;
  int status;
  // Compared with the answer's "code" field; nullptr skips that check, so only the status and the
  // presence of a string "message" are tested, as the 405 and 413 rows do.
  const char* code;
};

// Only the first "{me}" is replaced (4 is its length), and a path without it comes back unchanged;
// e.g. "/mgmt/user-events/{me}?limit=0" with user id "u1" becomes "/mgmt/user-events/u1?limit=0".
std::string replace_me(std::string path, const std::string& user_id) {
  if (const auto at = path.find("{me}"); at != std::string::npos) path.replace(at, 4, user_id);
  return path;
}

// Each test gets its own TestServer and two callers: a signed-up account (session) and a second
// number that has only been through the sign-up flow's SMS grant (signup_grant).
class BadInput : public ::testing::Test {
 protected:
  // Members are initialized in declaration order before SetUp runs, so the server is already
  // listening and number already chosen here. For the grant, a code is requested for a fresh
  // number and exchanged at the token endpoint under kSignupFlow, and sign-up is never completed
  // with it.
  void SetUp() override {
    session = sign_up(server, number);
    const std::string pending = fresh_number();
    signup_grant = session_from(
        post_json(server, "/auth/oauth/token", sms_grant(pending, request_code(server, pending, true)), kSignupFlow));
  }

  // Every request claims a JSON content type, even when the body is empty or not JSON, so a
  // refusal has to come from the body itself. The "{me}" placeholder is always filled with the
  // session's user id, whichever caller is sending.
  HttpResult send(const BadRequest& c) {
    Headers headers{{"content-type", "application/json"}};
    if (c.caller == Caller::Bogus) headers = bearer_header("not-a-real-token", headers);
    if (c.caller == Caller::SignupGrant) headers = bearer_header(signup_grant.access_token, headers);
    if (c.caller == Caller::Session) headers = bearer_header(session.access_token, headers);
    return server.request(c.method, replace_me(c.path, session.user_id), c.body, headers);
  }

  // EXPECT failures let the loop go on to the next row, but the ASSERT on a non-object answer
  // returns from run and skips every remaining row of that table.
  void run(const std::vector<BadRequest>& cases) {
    for (const BadRequest& c : cases) {
      const HttpResult answer = send(c);
      // Uses the path before "{me}" is filled and at most 80 body characters, so the 2 MiB rows do
      // not flood the failure output.
      const std::string label = std::string(c.method) + " " + c.path + " " + c.body.substr(0, 80);
      EXPECT_EQ(answer.status, c.status) << label << " → " << answer.body.substr(0, 200);
      // With exceptions turned off, parse returns a discarded value for text that is not JSON
      // instead of throwing, and is_object then reports it as a failure.
      const json body = json::parse(answer.body, nullptr, false);
      ASSERT_TRUE(body.is_object()) << label << " answered no JSON object";
      EXPECT_TRUE(body.contains("message") && body["message"].is_string()) << label;
      if (c.code) {
        // value("code", "") yields an empty string when the field is absent, so a missing code
        // shows up as a mismatch rather than an exception.
        EXPECT_EQ(body.value("code", ""), c.code) << label;
      }
    }
  }

  TestServer server;
  std::string number = fresh_number();
  Session session;
  Session signup_grant;
};

constexpr const char* kInvalid = "invalid-request";
constexpr const char* kUnauthorized = "unauthorized";

TEST_F(BadInput, MalformedBodiesWrongTypesAndMissingFields) {
  // Every sign-up field but first_name, without braces, so rows can put a blank, numeric or
  // 101-character first_name in front of it; wrapped in braces on its own it is the
  // missing-first_name case.
  const std::string account =
      R"("last_name":"B","company_name":"","email_address":"","mobile_number":"+12025550000")";
  // Profile, event and push rows are sent with the real session, so any row that was wrongly
  // accepted would leave a trace that the checks after the table look for.
  run({
      // Code requests.
      {"GET", "/auth/mobile-verification-code/12015550100", "", Caller::None, 400, kInvalid},
      {"GET", "/auth/mobile-verification-code/+0123456789", "", Caller::None, 400, kInvalid},
      {"GET", "/auth/mobile-verification-code/+1201555abcd", "", Caller::None, 400, kInvalid},
      {"GET", "/auth/mobile-verification-code/+1234567890123456", "", Caller::None, 400, kInvalid},
      {"GET", "/auth/mobile-verification-code/+123456", "", Caller::None, 400, kInvalid},
      // SMS grant.
      {"POST", "/auth/oauth/token", "{", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", "[]", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", "", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"mobile_number":"+12015550100","verification_code":"123456"})", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"grant_type":5,"mobile_number":"+12015550100","verification_code":"123456"})", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"grant_type":"password","mobile_number":"+12015550100","verification_code":"123456"})", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"grant_type":"passwordless-sms","verification_code":"123456"})", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"grant_type":"passwordless-sms","mobile_number":"2015550100","verification_code":"123456"})", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"grant_type":"passwordless-sms","mobile_number":"+12015550100","verification_code":123456})", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"grant_type":"passwordless-sms","mobile_number":"+12015550100","verification_code":"12345"})", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/token", R"({"grant_type":"passwordless-sms","mobile_number":"+12015550100","verification_code":"12a456"})", Caller::None, 400, kInvalid},
      // Refresh grant.
      {"POST", "/auth/oauth/refresh-token", "{", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/refresh-token", "{}", Caller::None, 400, kInvalid},
      {"POST", "/auth/oauth/refresh-token", R"({"refresh_token":5})", Caller::None, 400, kInvalid},
      // Sign-up.
      {"POST", "/auth/signup", "{", Caller::SignupGrant, 400, kInvalid},
      {"POST", "/auth/signup", "{" + account + "}", Caller::SignupGrant, 400, kInvalid},
      {"POST", "/auth/signup", R"({"first_name":"   ",)" + account + "}", Caller::SignupGrant, 400, kInvalid},
      {"POST", "/auth/signup", R"({"first_name":7,)" + account + "}", Caller::SignupGrant, 400, kInvalid},
      {"POST", "/auth/signup", R"({"first_name":")" + std::string(101, 'a') + "\"," + account + "}", Caller::SignupGrant, 400, kInvalid},
      {"POST", "/auth/signup", R"({"first_name":"A","last_name":"B","company_name":5,"email_address":"","mobile_number":"+12025550000"})", Caller::SignupGrant, 400, kInvalid},
      {"POST", "/auth/signup", R"({"first_name":"A","last_name":"B","company_name":"","email_address":"","mobile_number":"12025550000"})", Caller::SignupGrant, 400, kInvalid},
      // Profile, muting and membership.
      {"PUT", "/mgmt/user-profiles/me/push_notifications", "{", Caller::Session, 400, kInvalid},
      {"PUT", "/mgmt/user-profiles/me/push_notifications", "{}", Caller::Session, 400, kInvalid},
      {"PUT", "/mgmt/user-profiles/me/push_notifications", R"({"muted":"yes"})", Caller::Session, 400, kInvalid},
      {"PUT", "/mgmt/user-profiles/me/agreeOnTerms/-1", "", Caller::Session, 400, kInvalid},
      {"PUT", "/mgmt/user-profiles/me/agreeOnTerms/2x", "", Caller::Session, 400, kInvalid},
      {"GET", "/mgmt/user-profiles/mobile_number/12015550100", "", Caller::Session, 400, kInvalid},
      {"GET", "/mgmt/user-profiles/mobile_number/+1%20201%20555%200100", "", Caller::Session, 400, kInvalid},
      // Usage events.
      {"POST", "/mgmt/user-events", "{", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", "{}", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":5,"date":"2026-03-01T09:00:00Z"})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"","date":"2026-03-01T09:00:00Z"})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","value":{"a":1},"date":"2026-03-01T09:00:00Z"})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","value":[1],"date":"2026-03-01T09:00:00Z"})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","value":true})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","date":"yesterday"})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","date":"2026-03-01T09:00:00"})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","date":"2026-02-30T09:00:00Z"})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","date":"2026-03-01T09:00:00Z","device_type":5})", Caller::Session, 400, kInvalid},
      {"POST", "/mgmt/user-events", R"({"action":"Login","date":"2026-03-01T09:00:00Z","connectivity":"maybe"})", Caller::Session, 400, kInvalid},
      {"GET", "/mgmt/user-events/{me}?limit=0", "", Caller::Session, 400, kInvalid},
      {"GET", "/mgmt/user-events/{me}?limit=ten", "", Caller::Session, 400, kInvalid},
      {"GET", "/mgmt/user-events/{me}?start_date=yesterday", "", Caller::Session, 400, kInvalid},
      // Push.
      {"POST", "/push/sync-notification-counts", "{", Caller::Session, 400, kInvalid},
      {"POST", "/push/sync-notification-counts", "{}", Caller::Session, 400, kInvalid},
      {"POST", "/push/sync-notification-counts", R"({"notification_count":"6"})", Caller::Session, 400, kInvalid},
      {"POST", "/push/sync-notification-counts", R"({"notification_count":1.5})", Caller::Session, 400, kInvalid},
      {"POST", "/push/sync-notification-counts", R"({"notification_count":-1})", Caller::Session, 400, kInvalid},
      {"POST", "/push/token", "{}", Caller::Session, 400, kInvalid},
      {"POST", "/push/token", R"({"fcmToken":5})", Caller::Session, 400, kInvalid},
      {"POST", "/push/token", R"({"fcmToken":""})", Caller::Session, 400, kInvalid},
      {"POST", "/push/token", R"({"fcmToken":"t","platform":5})", Caller::Session, 400, kInvalid},
  });

  // Nothing was created along the way.
  EXPECT_TRUE(server.get("/mgmt/user-events/" + session.user_id, session.access_token).json().empty());
  // Still 0 after the rows that sent "6", 1.5 and -1 as the count.
  EXPECT_EQ(server.get("/push/sync-notification-counts", session.access_token).json()["notification_count"], 0);
  EXPECT_TRUE(server.get("/push/tokens", session.access_token).json().empty());
}

// 14 endpoints times 3 callers give 42 rows, plus the 2 sign-up rows, 44 in all, each expecting
// 401 unauthorized.
TEST_F(BadInput, EveryUserEndpointWantsAValidSessionToken) {
  const std::vector<std::pair<const char*, std::string>> endpoints = {
      {"GET", "/mgmt/user-profiles/me"},
      {"DELETE", "/mgmt/user-profiles/me"},
      {"POST", "/mgmt/user-profiles/me/photo"},
      {"GET", "/mgmt/user-profiles/me/photo"},
      {"PUT", "/mgmt/user-profiles/me/agreeOnTerms/2"},
      {"PUT", "/mgmt/user-profiles/me/push_notifications"},
      {"GET", "/mgmt/user-profiles/mobile_number/+12015550100"},
      {"POST", "/mgmt/user-events"},
      {"GET", "/mgmt/user-events/{me}"},
      {"POST", "/push/sync-notification-counts"},
      {"GET", "/push/sync-notification-counts"},
      {"POST", "/push/token"},
      {"GET", "/push/tokens"},
      {"DELETE", "/push/tokens/t"},
  };
  std::vector<BadRequest> cases;
  for (const auto& [method, path] : endpoints) {
    // SignupGrant is among the refused callers because a token from the sign-up flow must not pass
    // as a session on these routes; Session is left out since it would be let through.
    for (const Caller caller : {Caller::None, Caller::Bogus, Caller::SignupGrant}) {
      // The body is "{}" even for GET and DELETE, so each refusal comes from the missing or
      // unaccepted token, not from a missing body.
      cases.push_back({method, path, "{}", caller, 401, kUnauthorized});
    }
  }
  // Sign-up takes only a token.
  cases.push_back({"POST", "/auth/signup", "{}", Caller::None, 401, kUnauthorized});
  // No SignupGrant row here: that token is the one sign-up accepts.
  cases.push_back({"POST", "/auth/signup", "{}", Caller::Bogus, 401, kUnauthorized});
  run(cases);
  // The DELETE rows for the profile were sent with bad tokens, so the session's account must still
  // answer.
  EXPECT_EQ(server.get("/mgmt/user-profiles/me", session.access_token).status, 200) << "the account survived";
}

// std::size_t{2} << 20 is 2,097,152 bytes; one oversized body is a well-formed event with a huge
// value and the other is only spaces, and both must get 413, so the size limit applies whether or
// not the content would parse.
TEST_F(BadInput, UnknownRoutesAndOversizedBodies) {
  run({
      {"GET", "/mgmt/no-such-thing", "", Caller::Session, 404, "not-found"},
      {"GET", "/auth/oauth/token", "", Caller::None, 405, nullptr},
      {"POST", "/mgmt/user-events", R"({"action":"Login","date":"2026-03-01T09:00:00Z","value":")" +
                                        std::string(std::size_t{2} << 20, 'x') + "\"}",
       Caller::Session, 413, nullptr},
      {"POST", "/auth/oauth/token", std::string(std::size_t{2} << 20, ' '), Caller::None, 413, nullptr},
  });
  // The oversized event was never stored.
  EXPECT_TRUE(server.get("/mgmt/user-events/" + session.user_id, session.access_token).json().empty());
}

// The event is posted through server.post, so the hostile string travels as ordinary JSON string
// values.
TEST_F(BadInput, HostileTextIsStoredVerbatimNotRun) {
  const std::string sneaky = "Robert'); DROP TABLE users;--";
  const HttpResult posted = server.post(
      "/mgmt/user-events", {{"action", sneaky}, {"value", sneaky}, {"date", "2026-03-01T09:00:00Z"}}, session.access_token);
  ASSERT_EQ(posted.status, 201);
  // The query is the percent-encoded form of sneaky (%27 for the quote, %3B for the semicolon, %20
  // for spaces), so filtering by action must find exactly the one event with its value unchanged.
  const HttpResult found = server.get("/mgmt/user-events/" + session.user_id + "?action=Robert%27)%3B%20DROP%20TABLE%20users%3B--",
                                      session.access_token);
  ASSERT_EQ(found.json().size(), 1u);
  EXPECT_EQ(found.json()[0]["value"], sneaky);
  // The account can still be read after the hostile text was stored.
  EXPECT_EQ(server.get("/mgmt/user-profiles/me", session.access_token).status, 200);
}

}  // namespace
}  // namespace talvo::testing
