#pragma once
// Tables of requests that must be refused with a JSON error `{code, message}`.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/accounts.hpp"

namespace talvo::testing {

struct Refusal {
  const char* method;
  std::string path;
  std::string body;
  int status;
  const char* code;  // null: any code
};

// Sends each request with `token` (none when empty) as JSON and checks the answer.
inline void expect_refusals(TestServer& server, std::string_view token, const std::vector<Refusal>& refusals) {
  for (const Refusal& r : refusals) {
    const HttpResult answer = server.request(r.method, r.path, r.body, token.empty() ? with_json() : bearer_header(token, with_json()));
    const std::string label = std::string(r.method) + " " + r.path + " " + r.body.substr(0, 80);
    EXPECT_EQ(answer.status, r.status) << label << " → " << answer.body.substr(0, 200);
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << label << " answered no JSON object";
    EXPECT_TRUE(body.contains("message") && body["message"].is_string()) << label;
    if (r.code) {
      EXPECT_EQ(body.value("code", ""), r.code) << label;
    }
  }
}

// Every endpoint, without a token and with a made-up one, answers 401 unauthorized.
inline void expect_token_required(TestServer& server, const std::vector<std::pair<const char*, std::string>>& endpoints,
                                  const std::string& body) {
  std::vector<Refusal> refusals;
  for (const auto& [method, path] : endpoints) refusals.push_back({method, path, body, 401, "unauthorized"});
  expect_refusals(server, "", refusals);
  expect_refusals(server, "not-a-real-token", refusals);
}

}  // namespace talvo::testing
