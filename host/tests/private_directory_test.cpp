/*
 * Tests make_private_directory, which returns an empty error code on success and leaves the folder
 * at mode 0700. It creates missing parents and narrows the mode of an existing folder without
 * touching its files. A file at the path is reported as not_a_directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/files.hpp"
#include "util/private_directory.hpp"

namespace fs = std::filesystem;

namespace talvo {
namespace {

// Masks off the file-type bits, keeping permission, setuid, setgid and sticky bits, so the result
// compares directly with 0700.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PrivateDirectory, CreatesTheFolderAndItsParents) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "app" / "webview";
  // An empty error code converts to false, so EXPECT_FALSE means the call succeeded.
  EXPECT_FALSE(make_private_directory(folder));
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_TRUE(fs::is_directory(dir.path() / "app"));
}

TEST(PrivateDirectory, TightensAFolderThatIsOpenToOthers) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "data";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0755);
  std::ofstream(folder / "localstorage.sqlite3") << "kept";
  EXPECT_FALSE(make_private_directory(folder));
  EXPECT_EQ(mode_of(folder), 0700u);
  // The file inside must survive with its content, which shows the folder was narrowed in place,
  // not recreated.
  EXPECT_EQ(testing::read_file(folder / "localstorage.sqlite3"), "kept");
}

TEST(PrivateDirectory, AFileInTheWayIsAnError) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "cache") << "x";
  EXPECT_EQ(make_private_directory(dir.path() / "cache"), std::make_error_code(std::errc::not_a_directory));
}

}  // namespace
}  // namespace talvo
