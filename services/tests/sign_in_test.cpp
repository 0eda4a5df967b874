// Texted codes, the SMS and refresh grants and sign-up, through the real HTTP server.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testing/accounts.hpp"
#include "people/users.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Each test starts its own server with a frozen clock. Time then moves only through advance, so
// the deadline checks land exactly on the second they name.
class SignIn : public ::testing::Test {
 protected:
  // The expiry and lock tests step to a second short of a deadline; with the wall clock running
  // beside the steps, a slow machine (or a second boundary) would carry them past it.
  SignIn() { server.clock().freeze(); }

  // Posts an SMS grant for the number and code. Extra headers such as kSignupFlow switch it to the
  // sign-up flow.
  HttpResult grant(std::string_view number, std::string_view code, const Headers& extra = {}) {
    return post_json(server, "/auth/oauth/token", sms_grant(number, code), extra);
  }
  HttpResult send_code(std::string_view number, const Headers& extra = {}) {
    return server.request("GET", "/auth/mobile-verification-code/" + std::string(number), {}, extra);
  }
  HttpResult refresh(std::string_view token) {
    return post_json(server, "/auth/oauth/refresh-token", {{"refresh_token", token}});
  }
  // 200 means the token opens a session of an existing account. 401 means it is refused or only
  // good for sign-up.
  int profile_status(std::string_view token) { return server.get("/mgmt/user-profiles/me", token).status; }

  // Passing !can_retry as the default makes a missing can_retry field fail the check, whichever
  // value is expected.
  static void expect_code_refused(const HttpResult& answer, bool can_retry) {
    EXPECT_EQ(answer.status, 401) << answer.body;
    EXPECT_EQ(answer.json().value("code", ""), "passwordless_mobile_authentication_failed");
    EXPECT_EQ(answer.json().value("can_retry", !can_retry), can_retry);
  }

  // A code that differs from `code` in its last digit.
  static std::string wrong(std::string code) {
    // Adds one to the last digit and wraps 9 to 0, so "123456" becomes "123457" and "123459"
    // becomes "123450". The result always differs from the input.
    code.back() = code.back() == '9' ? '0' : static_cast<char>(code.back() + 1);
    return code;
  }

  TestServer server;
};

TEST_F(SignIn, SignUpThenSignInWithTextedCodes) {
  const std::string number = fresh_number();
  // With the sign-up header, an unknown number may still be sent a code.
  ASSERT_EQ(send_code(number, kSignupFlow).status, 200);

  // The outbox line stands for the text message.
  std::ifstream outbox(server.sms_outbox());
  std::string line;
  // The first outbox line belongs to this request, since each test has a fresh server.
  ASSERT_TRUE(std::getline(outbox, line));
  const json texted = json::parse(line);
  EXPECT_EQ(texted["mobile_number"], number);
  const std::string code = texted["code"];
  EXPECT_EQ(code.size(), 6u);
  // Six characters, all digits.
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_TRUE(texted["at"].is_string());

  const HttpResult granted = grant(number, code, kSignupFlow);
  ASSERT_EQ(granted.status, 200) << granted.body;
  // The grant lives 3600 seconds, an hour.
  EXPECT_EQ(granted.json()["expires_in"], 3600);
  const Session signup_grant = session_from(granted);
  ASSERT_FALSE(signup_grant.refresh_token.empty());
  // Good only for creating the account.
  EXPECT_EQ(profile_status(signup_grant.access_token), 401);

  // Surrounding spaces in the names are trimmed on storage, and an empty email is accepted.
  const json account = {{"first_name", "  Ada "},
                        {"last_name", "Lovelace"},
                        {"company_name", " Engines Ltd "},
                        {"mobile_number", number},
                        {"email_address", ""}};
  const HttpResult created =
      post_json(server, "/auth/signup", account, bearer_header(signup_grant.access_token, kSignupFlow));
  ASSERT_EQ(created.status, 200) << created.body;
  const Session session = session_from(created);
  ASSERT_FALSE(session.user_id.empty());
  EXPECT_EQ(created.json()["expires_in"], 3600);

  const json profile = server.get("/mgmt/user-profiles/me", session.access_token).json();
  EXPECT_EQ(profile["user_id"], session.user_id);
  EXPECT_EQ(profile["first_name"], "Ada");
  EXPECT_EQ(profile["last_name"], "Lovelace");
  EXPECT_EQ(profile["company_name"], "Engines Ltd");
  EXPECT_EQ(profile["mobile_number"], number);
  // A new account gets role 1 and has not accepted the terms.
  EXPECT_EQ(profile["role_id"], 1);
  EXPECT_EQ(profile["tos_valid"], false);
  EXPECT_EQ(profile["has_profile_photo"], false);
  EXPECT_TRUE(profile["date_created"].is_string());

  // The sign-up grant is spent once the account exists.
  EXPECT_EQ(post_json(server, "/auth/signup", account, bearer_header(signup_grant.access_token)).status, 401);
  // The sign-up grant's refresh token is spent too, not only its access token.
  EXPECT_EQ(refresh(signup_grant.refresh_token).status, 401);

  // A later sign-in without the header opens a session of the same account.
  const Session again = sign_in(server, number);
  EXPECT_EQ(again.user_id, session.user_id);
  // A second sign-in gives the same user a new, separate access token.
  EXPECT_NE(again.access_token, session.access_token);
}

TEST_F(SignIn, SignUpRefusals) {
  const std::string member = fresh_number();
  const Session existing = sign_up(server, member);

  // Asking for a sign-up code for a number that has an account.
  const HttpResult taken = send_code(member, kSignupFlow);
  EXPECT_EQ(taken.status, 400);
  EXPECT_EQ(taken.json()["code"], "invalid-account-information");

  // The body's number must be the verified one.
  const std::string verified = fresh_number();
  const Session grant_for_verified = session_from(grant(verified, request_code(server, verified, true), kSignupFlow));
  const std::string other = fresh_number();
  const json account = {{"first_name", "Eve"},
                        {"last_name", "Smith"},
                        {"company_name", ""},
                        {"mobile_number", other},
                        {"email_address", ""}};
  // The sign-up body names a number other than the one the grant verified, so it is refused.
  const HttpResult mismatch =
      post_json(server, "/auth/signup", account, bearer_header(grant_for_verified.access_token, kSignupFlow));
  EXPECT_EQ(mismatch.status, 400);
  EXPECT_EQ(mismatch.json()["code"], "mobile-number-authorization-failure");
  // The mismatched number gets no account.
  EXPECT_EQ(server.get("/mgmt/user-profiles/mobile_number/" + other, existing.access_token).json()["is_talvo_member"],
            false);

  // A session of an existing account cannot open another one.
  json own = account;
  own["mobile_number"] = member;
  // A full account session with the sign-up header cannot create a second account for its own
  // number.
  const HttpResult twice = post_json(server, "/auth/signup", own, bearer_header(existing.access_token, kSignupFlow));
  EXPECT_EQ(twice.status, 400);
  EXPECT_EQ(twice.json()["code"], "invalid-account-information");

  // Without any token.
  json unverified = account;
  unverified["mobile_number"] = verified;
  // No bearer token at all is a 401, not a 400.
  EXPECT_EQ(post_json(server, "/auth/signup", unverified, kSignupFlow).status, 401);
}

TEST_F(SignIn, SignUpHeaderOnAMemberNumberStillSignsIn) {
  const std::string number = fresh_number();
  const Session member = sign_up(server, number);
  // The sign-up header on a member's number still returns a normal session that can read the
  // profile.
  const Session session = session_from(grant(number, request_code(server, number), kSignupFlow));
  EXPECT_EQ(profile_status(session.access_token), 200);
}

TEST_F(SignIn, UnknownNumberWithoutSignUpHeaderHasNoAccount) {
  const std::string number = fresh_number();
  const std::string code = request_code(server, number);
  // Without the sign-up header, an unknown number has no account to sign into.
  const HttpResult answer = grant(number, code);
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.json()["code"], "account-not-found");
  // The code is used up either way.
  expect_code_refused(grant(number, code, kSignupFlow), false);
}

TEST_F(SignIn, ThreeWrongTriesUseTheCodeUp) {
  const std::string number = fresh_number();
  sign_up(server, number);
  const std::string code = request_code(server, number);
  // The first two wrong codes allow another try. The third ends the code, and can_retry becomes
  // false.
  expect_code_refused(grant(number, wrong(code)), true);
  expect_code_refused(grant(number, wrong(code)), true);
  expect_code_refused(grant(number, wrong(code)), false);
  // Even the right code is refused now, until a new one is asked for.
  expect_code_refused(grant(number, code), false);
  const std::string fresh = request_code(server, number);
  // Requesting again issues a fresh code with a new try count.
  EXPECT_EQ(grant(number, fresh).status, 200);
}

TEST_F(SignIn, RightCodeAfterTwoWrongTriesAndOnlyOnce) {
  const std::string number = fresh_number();
  sign_up(server, number);
  const std::string code = request_code(server, number);
  expect_code_refused(grant(number, wrong(code)), true);
  expect_code_refused(grant(number, wrong(code)), true);
  // Two misses still leave the third try, and the right code then succeeds.
  EXPECT_EQ(grant(number, code).status, 200);
  // A code works once; presenting it again is refused without retry.
  expect_code_refused(grant(number, code), false);
}

// Without any requested code, any guess is final.
TEST_F(SignIn, NoCodeRequestedIsRefusedWithoutRetry) { expect_code_refused(grant(fresh_number(), "123456"), false); }

TEST_F(SignIn, CodesExpireAfterFiveMinutes) {
  const std::string number = fresh_number();
  sign_up(server, number);
  const std::string kept = request_code(server, number);
  // The frozen clock makes 299 seconds exact, so the code is still valid just before five minutes.
  server.clock().advance(299s);
  EXPECT_EQ(grant(number, kept).status, 200);

  const std::string late = request_code(server, number);
  // At exactly 300 seconds the code has expired. It is good for fewer than 300 seconds.
  server.clock().advance(300s);
  expect_code_refused(grant(number, late), false);
}

TEST_F(SignIn, ANewCodeReplacesTheEarlierOne) {
  const std::string number = fresh_number();
  sign_up(server, number);
  const std::string first = request_code(server, number);
  const std::string second = request_code(server, number);
  // If both codes came out equal, the "earlier" code would also be the valid one, and the test
  // could not tell them apart.
  if (first == second) GTEST_SKIP() << "both codes happened to be equal";
  // The earlier code counts as a wrong try against the new one, so retrying is still allowed.
  expect_code_refused(grant(number, first), true);
  EXPECT_EQ(grant(number, second).status, 200);
}

TEST_F(SignIn, TooManyCodeRequestsLockTheNumberForFiveMinutes) {
  const std::string number = fresh_number();
  const std::string bystander = fresh_number();
  // Five requests succeed; the sixth is refused.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(send_code(number).status, 200) << i;
  const std::string outstanding = server.last_code_for(number);

  const HttpResult locked = send_code(number);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.json()["code"], "attempt-limit-exceeded");
  // While locked, no new code replaces the outstanding one.
  EXPECT_EQ(server.last_code_for(number), outstanding) << "nothing is texted while locked";
  // The sign-up flow is held by the same lock.
  EXPECT_EQ(send_code(number, kSignupFlow).json()["code"], "attempt-limit-exceeded");
  EXPECT_EQ(send_code(bystander).status, 200) << "the lock is per number";

  server.clock().advance(299s);
  // The lock is measured from the sixth request at T. The refused retries at T and T+299 do not
  // restart it, so at T+301 a code is sent again.
  EXPECT_EQ(send_code(number).json()["code"], "attempt-limit-exceeded");
  server.clock().advance(2s);
  EXPECT_EQ(send_code(number).status, 200);
}

TEST_F(SignIn, CodeRequestsSpreadOverTheWindowDoNotLock) {
  const std::string number = fresh_number();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(send_code(number).status, 200);
  // All five earlier requests happened at one frozen instant. After 15 minutes and a second they
  // no longer count, so five more succeed.
  server.clock().advance(15min + 1s);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(send_code(number).status, 200) << i;
}

TEST_F(SignIn, RefreshRotatesAndRefusesReuse) {
  const std::string number = fresh_number();
  const Session first = sign_up(server, number);
  // A second, independent session of the same account. It is used at the end to show revocation
  // only hits one token family.
  const Session bystander = sign_in(server, number);  // another session of the same account

  const HttpResult rotated = refresh(first.refresh_token);
  ASSERT_EQ(rotated.status, 200) << rotated.body;
  const Session second = session_from(rotated);
  // Refreshing issues a new refresh token and a new access token, both valid for an hour.
  EXPECT_NE(second.refresh_token, first.refresh_token);
  EXPECT_NE(second.access_token, first.access_token);
  EXPECT_EQ(rotated.json()["expires_in"], 3600);
  EXPECT_EQ(profile_status(second.access_token), 200);

  // Two refreshes racing with one token both succeed...
  const HttpResult racing = refresh(first.refresh_token);
  // The clock is frozen, so this reuse happens zero seconds after the rotation and falls within
  // the allowance for concurrent refreshes.
  EXPECT_EQ(racing.status, 200);

  // ...but a token presented again later has leaked: refused, and its whole family with it.
  server.clock().advance(11s);
  const HttpResult reused = refresh(first.refresh_token);
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.json()["code"], "invalid-refresh-token");
  // The whole family is revoked: the rotated tokens and the ones handed to the racing refresh.
  EXPECT_EQ(refresh(second.refresh_token).status, 401);
  EXPECT_EQ(profile_status(second.access_token), 401);
  EXPECT_EQ(profile_status(session_from(racing).access_token), 401);

  // The other session of the same account keeps working.
  EXPECT_EQ(profile_status(bystander.access_token), 200);
  EXPECT_EQ(refresh(bystander.refresh_token).status, 200);
}

TEST_F(SignIn, AccessTokensExpireAndRefreshRenewsThem) {
  const Session session = sign_up(server, fresh_number());
  server.clock().advance(3599s);
  // At 3599 seconds the access token still works; at 3601 it is refused with "unauthorized".
  EXPECT_EQ(profile_status(session.access_token), 200);
  server.clock().advance(2s);
  const HttpResult expired = server.get("/mgmt/user-profiles/me", session.access_token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.json()["code"], "unauthorized");
  // The refresh token outlives the expired access token and yields a working one.
  const Session renewed = session_from(refresh(session.refresh_token));
  EXPECT_EQ(profile_status(renewed.access_token), 200);
}

TEST_F(SignIn, SignUpGrantRefreshStaysASignUpGrant) {
  const std::string number = fresh_number();
  const Session grant_session = session_from(grant(number, request_code(server, number, true), kSignupFlow));
  const Session renewed = session_from(refresh(grant_session.refresh_token));
  // A refreshed sign-up grant still cannot read a profile, but it can still create the account.
  EXPECT_EQ(profile_status(renewed.access_token), 401);
  const json account = {{"first_name", "Kim"},
                        {"last_name", "Park"},
                        {"company_name", ""},
                        {"mobile_number", number},
                        {"email_address", ""}};
  EXPECT_EQ(post_json(server, "/auth/signup", account, bearer_header(renewed.access_token, kSignupFlow)).status, 200);
}

TEST_F(SignIn, UnknownOrEmptyRefreshTokensAreRefused) {
  // Both a made-up token and an empty string are refused with 401.
  EXPECT_EQ(refresh("not-a-token").status, 401);
  EXPECT_EQ(refresh("").status, 401);
}

// A plain test outside the fixture: the server's clock is not frozen. The request carries no
// token.
TEST(PublishedVersions, AnswerWithoutATokenFromTheSettings) {
  TestServerOptions options;
  options.latest_version = "2.7.0";
  options.required_version = "2.6.0";
  TestServer server(options);
  const HttpResult answer = server.get("/auth/latest-app-versions");
  ASSERT_EQ(answer.status, 200);
  // Both versions are returned exactly as configured in the options.
  EXPECT_EQ(answer.json(), (json{{"latest_version", "2.7.0"}, {"required_version", "2.6.0"}}));
}

// Codes appear only in the texted-code print and the outbox; tokens in no log and not in the
// database, which keeps digests.
TEST_F(SignIn, SecretsStayOutOfLogsAndTheDatabase) {
  const std::string number = fresh_number();
  ::testing::internal::CaptureStderr();
  // stderr is captured from here, so it covers the code request, both grants, a refresh and a
  // refused token.
  const std::string code = request_code(server, number, true);
  const Session grant_session = session_from(grant(number, code, kSignupFlow));
  const Session session = sign_up(server, fresh_number());
  const Session rotated = session_from(refresh(session.refresh_token));
  // A token the server rejects must stay out of the log as well.
  server.get("/mgmt/user-profiles/me", "bogus-token-text");
  const std::string log = ::testing::internal::GetCapturedStderr();

  // The code is expected in the log, so the capture does include the server's output.
  EXPECT_NE(log.find(code), std::string::npos) << "the code is printed where a person can read it";
  for (const std::string& secret :
       {grant_session.access_token, grant_session.refresh_token, session.access_token, session.refresh_token,
        rotated.access_token, rotated.refresh_token, std::string("bogus-token-text")}) {
    // An empty string is found at position 0 of any text, so an empty secret would make the
    // absence checks below meaningless.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos);
    // The WAL file is read too, because recent SQLite writes can sit there before they reach the
    // main database file.
    for (const char* file : {"talvo.db", "talvo.db-wal"}) {
      std::ifstream in(server.data_dir() / file, std::ios::binary);
      // Reads the whole file as raw bytes and searches it for the secret text.
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find(secret), std::string::npos) << file;
    }
  }
}

}  // namespace
}  // namespace talvo::testing
