// A write answered with 2xx survives SIGKILL of the real executable and a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <stdexcept>

#include "testing/accounts.hpp"
#include "seed/demo_photo.hpp"
#include "store/store.hpp"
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

// The WAL is folded into the database file by a thread of its own while requests go on, so a kill
// can land during a checkpoint, or between one and the next: every answered write is still there.
TEST(Durability, WritesAnsweredWhileTheWalIsCheckpointedSurviveKillNine) {
  const std::filesystem::path data_dir = make_temp_dir("talvo-checkpoint");
  const std::filesystem::path database = data_dir / "talvo.db";
  const std::string number = fresh_number();
  Session session;
  int answered = 0;
  {
    ServiceProcess services(data_dir);
    session = sign_up(services, number, "Cora", "Checkpoint");
    const Headers auth = bearer_header(session.access_token, with_json());
    // The data directory belongs to this server: a second one is refused, and the lock file is private.
    EXPECT_THROW(ServiceProcess second(data_dir), std::runtime_error);
    struct stat lock {};
    ASSERT_EQ(::stat((database.string() + ".lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777, 0600u);

    const auto size_at_start = std::filesystem::file_size(database);
    const auto post_event = [&] {
      const json event = {{"action", "Navigation"}, {"value", answered}, {"date", "2026-03-01T09:00:00Z"}};
      ASSERT_EQ(services.request("POST", "/mgmt/user-events", event.dump(), auth).status, 201);
      ++answered;
    };
    // The server's own connection never checkpoints: rows reach the database file while it runs
    // only through the checkpoint thread, a period of 200 ms, so well before 3,000 events.
    while (std::filesystem::file_size(database) == size_at_start) {
      ASSERT_LT(answered, 3000) << "no checkpoint reached " << database;
      post_event();
    }
    // A few more periods of writes, so the kill comes after checkpoints that overlapped commits.
    const auto busy_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (std::chrono::steady_clock::now() < busy_until) post_event();
    services.kill_hard();
  }

  ServiceProcess restarted(data_dir);  // the kernel released the killed server's lock
  ASSERT_EQ(restarted.request("GET", "/mgmt/user-profiles/me", {}, bearer_header(session.access_token)).status, 200);
  // Counted in the file itself: the events endpoint answers a page, not thousands.
  Store store(database);
  Statement count = store.prepare("SELECT COUNT(*) FROM user_events WHERE user_id = ?1");
  count.bind(1, session.user_id);
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.integer(0), answered);

  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);
}

}  // namespace
}  // namespace talvo::testing
