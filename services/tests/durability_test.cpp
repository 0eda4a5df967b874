// A write answered with 2xx survives SIGKILL of the real executable and a restart.
#include <gtest/gtest.h>

#include "testing/accounts.hpp"
#include "seed/demo_photo.hpp"
#include "testing/support.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

TEST(Durability, AnsweredWritesSurviveKillNine) {
  const std::filesystem::path data_dir = make_temp_dir("talvo-durability");
  const std::string number = fresh_number();
  const std::string photo = seed::encode_png(3, 2, std::string(18, '\x40'));
  Session session;
  std::string refreshed;
  {
    ServiceProcess services(data_dir);
    session = sign_up(services, number, "Dora", "Durable");
    const Headers auth = bearer_header(session.access_token, with_json());
    ASSERT_EQ(services.request("PUT", "/mgmt/user-profiles/me/agreeOnTerms/2", "", auth).status, 200);
    ASSERT_EQ(services
                  .request("POST", "/mgmt/user-profiles/me/photo", photo,
                           bearer_header(session.access_token, {{"content-type", "image/png"}}))
                  .status,
              204);
    for (int i = 0; i < 20; ++i) {
      const json event = {{"action", "Navigation"}, {"value", i}, {"date", "2026-03-01T09:00:00Z"}};
      ASSERT_EQ(services.request("POST", "/mgmt/user-events", event.dump(), auth).status, 201);
    }
    ASSERT_EQ(services.request("POST", "/push/sync-notification-counts", R"({"notification_count":5})", auth).status,
              200);
    const HttpResult rotated =
        post_json(services, "/auth/oauth/refresh-token", {{"refresh_token", session.refresh_token}});
    ASSERT_EQ(rotated.status, 200);
    refreshed = rotated.json()["refresh_token"];
    services.kill_hard();
  }

  ServiceProcess restarted(data_dir);
  const Headers auth = bearer_header(session.access_token);
  const HttpResult profile = restarted.request("GET", "/mgmt/user-profiles/me", {}, auth);
  ASSERT_EQ(profile.status, 200) << "the session token still works";
  EXPECT_EQ(profile.json()["first_name"], "Dora");
  EXPECT_EQ(profile.json()["tos_valid"], true);
  EXPECT_EQ(restarted.request("GET", "/mgmt/user-profiles/me/photo", {}, auth).body, photo);
  EXPECT_EQ(restarted.request("GET", "/mgmt/user-events/" + session.user_id, {}, auth).json().size(), 20u);
  EXPECT_EQ(restarted.request("GET", "/push/sync-notification-counts", {}, auth).json()["notification_count"], 5);
  // The rotation was kept too: the new refresh token works.
  EXPECT_EQ(post_json(restarted, "/auth/oauth/refresh-token", {{"refresh_token", refreshed}}).status, 200);

  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);
}

}  // namespace
}  // namespace talvo::testing
