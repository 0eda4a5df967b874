#pragma once
// Signing up, signing in and negotiating a hub connection through the real endpoints, the way the
// interface layer does, against the in-process TestServer or a ServiceProcess child alike.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "testing/http_client.hpp"
#include "testing/hub_client.hpp"
#include "testing/test_server.hpp"

namespace talvo::testing {

inline const Headers kSignupFlow{{"rootsource", "account_creation"}};

inline Headers with_json(Headers headers = {}) {
  headers.emplace_back("content-type", "application/json");
  return headers;
}

inline Headers bearer_header(std::string_view token, Headers headers = {}) {
  headers.emplace_back("authorization", "Bearer " + std::string(token));
  return headers;
}

// A number no other test of this run uses.
inline std::string fresh_number() {
  static std::atomic<int> next{0};
  return "+1202555" + std::to_string(1000 + next++);
}

inline nlohmann::json sms_grant(std::string_view number, std::string_view code) {
  return {{"grant_type", "passwordless-sms"}, {"mobile_number", number}, {"verification_code", code}};
}

struct Session {
  std::string user_id;
  std::string access_token;
  std::string refresh_token;
};

// A request as the signed-in user; a body that is not null goes as JSON.
template <class Server>
HttpResult call(Server& server, std::string_view method, const std::string& path, const Session& session,
                const nlohmann::json& body = nullptr) {
  return server.request(method, path, body.is_null() ? std::string() : body.dump(),
                        bearer_header(session.access_token, with_json()));
}

template <class Server>
HttpResult post_json(Server& server, std::string_view path, const nlohmann::json& body, Headers headers = {}) {
  return server.request("POST", path, body.dump(), with_json(std::move(headers)));
}

// Asks for a code and reads it from the outbox.
template <class Server>
std::string request_code(Server& server, std::string_view number, bool signup_flow = false) {
  const HttpResult sent = server.request("GET", "/auth/mobile-verification-code/" + std::string(number), {},
                                         signup_flow ? kSignupFlow : Headers{});
  EXPECT_EQ(sent.status, 200) << sent.body;
  const std::string code = server.last_code_for(number);
  EXPECT_EQ(code.size(), 6u);
  return code;
}

inline Session session_from(const HttpResult& answer) {
  EXPECT_EQ(answer.status, 200) << answer.body;
  const nlohmann::json body = answer.json();
  if (!body.is_object()) return {};
  return {body.value("user_id", ""), body.value("access_token", ""), body.value("refresh_token", "")};
}

// The whole sign-up: code with the sign-up header, SMS grant, account creation.
template <class Server>
Session sign_up(Server& server, std::string_view number, std::string_view first_name = "Test",
                std::string_view last_name = "User") {
  const std::string code = request_code(server, number, true);
  const Session grant = session_from(post_json(server, "/auth/oauth/token", sms_grant(number, code), kSignupFlow));
  const nlohmann::json account = {{"first_name", first_name},
                                  {"last_name", last_name},
                                  {"company_name", ""},
                                  {"mobile_number", number},
                                  {"email_address", ""}};
  return session_from(post_json(server, "/auth/signup", account, bearer_header(grant.access_token, kSignupFlow)));
}

// The session of an existing account, signed in with the code texted to it, with its user id.
template <class Server>
Session sign_in(Server& server, std::string_view number) {
  const std::string code = request_code(server, number);
  Session session = session_from(post_json(server, "/auth/oauth/token", sms_grant(number, code)));
  const HttpResult me = server.request("GET", "/mgmt/user-profiles/me", {}, bearer_header(session.access_token));
  if (me.status == 200) session.user_id = me.json().value("user_id", "");
  return session;
}

// Just the access token of sign_in.
template <class Server>
std::string session_token(Server& server, std::string_view number) {
  return sign_in(server, number).access_token;
}

// A hub connection of the session's user, through negotiate.
inline std::unique_ptr<HubClient> open_hub(TestServer& server, const Session& session) {
  const HttpResult negotiated = server.post("/realtime/negotiate", nlohmann::json::object(), session.access_token);
  EXPECT_EQ(negotiated.status, 200) << negotiated.body;
  return connect_hub(server.port(), negotiated.json().value("accessToken", ""));
}

// The next invocation the connection receives (pings and other records skipped).
inline std::optional<nlohmann::json> next_invocation(HubClient& hub) {
  while (auto message = hub.next_message()) {
    if (message->value("type", 0) == 1) return message;
  }
  return std::nullopt;
}

// The argument of the next invocation of `event`, skipping others; nullopt when none comes within
// `quiet` of the previous message. Work done off the request path (picture decoding on low-priority
// workers) needs a longer `quiet` on a loaded machine.
inline std::optional<nlohmann::json> next_event(HubClient& hub, std::string_view event,
                                                std::chrono::milliseconds quiet = std::chrono::seconds(5)) {
  while (auto message = hub.next_message(quiet)) {
    if (message->value("type", 0) == 1 && message->value("target", "") == event) {
      const auto& arguments = (*message)["arguments"];
      return arguments.is_array() && arguments.size() == 1 ? arguments[0] : nlohmann::json();
    }
  }
  return std::nullopt;
}


// POST /realtime/negotiate with a session token: `{url, accessToken}`.
template <class Services>
nlohmann::json negotiate(Services& services, std::string_view session_token) {
  Headers headers = bearer(session_token);
  headers.emplace_back("Content-Type", "application/json");
  const HttpResult answer = services.request("POST", "/realtime/negotiate", {}, headers);
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.status == 200 ? answer.json() : nlohmann::json::object();
}

template <class Services>
std::string hub_token(Services& services, std::string_view session_token) {
  return negotiate(services, session_token).value("accessToken", std::string());
}

// The own user id behind a session token.
template <class Services>
std::string user_id_of(Services& services, std::string_view session_token) {
  const HttpResult answer = services.request("GET", "/mgmt/user-profiles/me", {}, bearer(session_token));
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.status == 200 ? answer.json().value("user_id", std::string()) : std::string();
}

}  // namespace talvo::testing
