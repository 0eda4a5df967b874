// A database written before usage events were kept beyond the account: migrating keeps every
// event, and deleting the account afterwards leaves them in place.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/random.hpp"
#include "people/people_service.hpp"
#include "store/store.hpp"

namespace talvo {
namespace {

// The people schema as the first two migration steps left it (events cascading with the user).
constexpr std::string_view kUsersStep = R"sql(
    CREATE TABLE users (
      user_id TEXT PRIMARY KEY,
      mobile_number TEXT UNIQUE,
      first_name TEXT NOT NULL DEFAULT '',
      last_name TEXT NOT NULL DEFAULT '',
      company_name TEXT NOT NULL DEFAULT '',
      email_address TEXT NOT NULL DEFAULT '',
      role_id INTEGER NOT NULL DEFAULT 1,
      date_created TEXT NOT NULL DEFAULT '',
      tos_version INTEGER,
      push_muted INTEGER NOT NULL DEFAULT 0
    )
  )sql";
// Here user_events rows cascade with their user and ids come from AUTOINCREMENT. The test checks
// that after migrate_people, deleting the user leaves the rows, and that the id counter survives.
constexpr std::string_view kPhotosAndEventsStep = R"sql(
    CREATE TABLE user_photos (
      user_id TEXT PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
      content_type TEXT NOT NULL,
      bytes BLOB NOT NULL,
      updated_at TEXT NOT NULL
    );
    CREATE TABLE user_events (
      event_id INTEGER PRIMARY KEY AUTOINCREMENT,
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      action TEXT NOT NULL,
      value TEXT NOT NULL,
      date TEXT NOT NULL,
      date_millis INTEGER NOT NULL,
      device_type TEXT,
      device_os TEXT,
      talvo_version TEXT,
      connectivity TEXT,
      received_at TEXT NOT NULL
    );
    CREATE INDEX user_events_by_user ON user_events (user_id, date_millis);
  )sql";

// Gives each test its own temporary directory and database file, and removes the directory when
// the test ends.
class UsageEventsMigration : public ::testing::Test {
 protected:
  UsageEventsMigration() { std::filesystem::create_directories(dir_); }
  ~UsageEventsMigration() override {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The random_hex suffix keeps concurrent test runs from sharing a directory.
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("talvo-people-" + random_hex(8));
  std::filesystem::path file_ = dir_ / "talvo.db";
};

TEST_F(UsageEventsMigration, KeepsEveryEventAndDetachesThemFromTheAccount) {
  {
    // The inner scope ends `old` before `store` reopens the same file, so the second Store sees
    // everything written here.
    Store old(file_);
    // Registering only the first two steps under "people" leaves migrate_people with its later
    // steps still to run over this data.
    old.migrate("people", {kUsersStep, kPhotosAndEventsStep});
    old.exec("INSERT INTO users (user_id, mobile_number, first_name) VALUES ('u1', '+12015550199', 'Ada')");
    // The second value is stored as JSON text with its quotes, in the same form record_usage_event
    // writes with dump().
    old.exec(
        "INSERT INTO user_events (user_id, action, value, date, date_millis, device_type, received_at) VALUES "
        "('u1', 'Login', 'true', '2026-03-01T09:00:00Z', 1772355600000, 'desktop', '2026-03-01T09:00:01.000Z'),"
        "('u1', 'Account Deleted', '\"too many apps\"', '2026-03-02T09:00:00Z', 1772442000000, 'desktop', "
        "'2026-03-02T09:00:01.000Z')");
  }

  Store store(file_);
  migrate_people(store);
  // Under the old cascading schema this delete would empty user_events, so the rows found below
  // show the migration detached them.
  store.exec("DELETE FROM users WHERE user_id = 'u1'");

  Statement rows = store.prepare("SELECT event_id, user_id, action, value, device_type FROM user_events ORDER BY event_id");
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.integer(0), 1);
  EXPECT_EQ(rows.text(2), "Login");
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.integer(0), 2);
  EXPECT_EQ(rows.text(1), "u1");
  EXPECT_EQ(rows.text(2), "Account Deleted");
  EXPECT_EQ(rows.text(3), "\"too many apps\"");
  EXPECT_EQ(rows.text(4), "desktop");
  // Exactly two rows remain, with their ids, text and optional columns unchanged.
  EXPECT_FALSE(rows.step());

  // Ids keep counting past the copied rows, so an event id is never handed out twice.
  store.exec(
      "INSERT INTO user_events (user_id, action, value, date, date_millis, received_at) "
      "VALUES ('u2', 'Login', 'true', '2026-03-03T09:00:00Z', 0, '')");
  // 'u2' has no users row, and the insert is still expected to succeed. It receives id 3 rather
  // than reusing 1 or 2.
  EXPECT_EQ(store.last_insert_rowid(), 3);
}

}  // namespace
}  // namespace talvo
