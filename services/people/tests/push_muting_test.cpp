// Reading back the own push-muting state over real HTTP.
#include <gtest/gtest.h>

#include "testing/accounts.hpp"
#include "testing/test_server.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

// Both tests use this one path with different tokens, and each caller gets its own state back, so
// the user is taken from the token and not from the URL.
constexpr std::string_view kPath = "/mgmt/user-profiles/me/push_notifications";

TEST(PushMuting, ReadsBackTheOwnStateOnly) {
  TestServer server(TestServerOptions{.seed_demo = true});
  const std::string avery = session_token(server, "+12015550100");
  const std::string jordan = session_token(server, "+12015550101");
  ASSERT_FALSE(avery.empty());
  ASSERT_FALSE(jordan.empty());

  // A fresh account starts out unmuted.
  EXPECT_EQ(server.get(kPath, avery).json(), (json{{"muted", false}}));
  // Toggling true, false, true checks that each PUT replaces the stored state, including switching
  // back off.
  for (const bool muted : {true, false, true}) {
    ASSERT_EQ(server.put(kPath, {{"muted", muted}}, avery).status, 200);
    const HttpResult answer = server.get(kPath, avery);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json(), (json{{"muted", muted}}));
  }
  // Another user's switch is theirs alone.
  EXPECT_EQ(server.get(kPath, jordan).json(), (json{{"muted", false}}));
}

TEST(PushMuting, ReadingNeedsAValidToken) {
  TestServer server;
  // A missing token and an unreadable one are both answered with 401.
  EXPECT_EQ(server.get(kPath).status, 401);
  EXPECT_EQ(server.get(kPath, "not-a-token").status, 401);
}

}  // namespace
}  // namespace talvo::testing
