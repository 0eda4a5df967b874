#pragma once
// Signing in and negotiating a hub connection the way the interface layer does, against a
// TestServer or a ServiceProcess.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "testing/http_client.hpp"
#include "testing/test_server.hpp"

namespace talvo::testing {

// The session access token of an existing account, signed in with the code texted to it.
template <class Services>
std::string sign_in(Services& services, std::string_view mobile_number) {
  const std::string number(mobile_number);
  const HttpResult sent = services.request("GET", "/auth/mobile-verification-code/" + number);
  EXPECT_EQ(sent.status, 200) << sent.body;
  const nlohmann::json grant = {{"grant_type", "passwordless-sms"},
                                {"mobile_number", number},
                                {"verification_code", services.last_code_for(number)}};
  const HttpResult answer =
      services.request("POST", "/auth/oauth/token", grant.dump(), {{"Content-Type", "application/json"}});
  EXPECT_EQ(answer.status, 200) << answer.body;
  if (answer.status != 200) return {};
  return answer.json().value("access_token", std::string());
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
