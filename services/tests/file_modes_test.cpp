// The data folder, the database with its WAL and shared-memory files and the SMS outbox are this
// account's alone, whatever the umask says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "testing/accounts.hpp"
#include "testing/support.hpp"

namespace talvo::testing {
namespace {

namespace fs = std::filesystem;

// Permission bits, or -1 when the path does not exist.
int mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

class FileModes : public ::testing::Test {
 protected:
  // The usual umask, which alone would leave every file readable by all.
  void SetUp() override { previous_umask_ = ::umask(022); }
  void TearDown() override {
    ::umask(previous_umask_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // What the services leave behind after texting a code and storing an account.
  void use(const fs::path& data_dir) {
    ServiceProcess services(data_dir);
    (void)sign_up(services, fresh_number());
    for (const char* name : {"talvo.db", "talvo.db-wal", "sms-outbox.jsonl"}) {
      EXPECT_EQ(mode_of(data_dir / name), 0600) << name;
    }
    const int shm = mode_of(data_dir / "talvo.db-shm");
    EXPECT_TRUE(shm == -1 || shm == 0600) << "talvo.db-shm: " << std::oct << shm;
    services.kill_hard();  // leaves the WAL file behind
  }

  fs::path root_ = make_temp_dir("talvo-modes");
  mode_t previous_umask_ = 0;
};

TEST_F(FileModes, AreCreatedForTheOwnerAlone) {
  for (const fs::path& data_dir : {root_ / "new" / "data", root_ / "slash" / "data/"}) {
    use(data_dir);
    EXPECT_EQ(mode_of(data_dir), 0700) << data_dir;
  }
}

TEST_F(FileModes, FilesLeftWithWiderModesAreNarrowedAtStart) {
  const fs::path data_dir = root_ / "data";
  use(data_dir);
  for (const char* name : {"talvo.db", "talvo.db-wal", "sms-outbox.jsonl"}) {
    fs::permissions(data_dir / name, fs::perms(0644));
  }
  use(data_dir);
}

}  // namespace
}  // namespace talvo::testing
