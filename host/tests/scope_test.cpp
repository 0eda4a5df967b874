/*
 * Tests the file scope that decides which local paths may be served. initial_scope_entries turns
 * the known folders into entries, each a base path and a reach. entry_permits matches one entry
 * against a path, and FileScope checks a path against all its entries, with allow_directory adding
 * more. The LocalFile fixture builds a real tree in a temporary folder. It shows that
 * open_local_file judges the resolved target, answering 403 outside the scope and 404 for missing
 * or non-regular files inside.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "scope/file_scope.hpp"
#include "scope/local_file.hpp"
#include "tests/support/files.hpp"

namespace fs = std::filesystem;

namespace talvo {
namespace {

using testing::TempDir;

// Parent folders are created first because ofstream does not create them. The content then
// overwrites any existing file.
void touch(const fs::path& path, std::string_view content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

// Every known folder is placed under root, so no test touches the real home folder. app and the
// user folders sit under home, and resource sits outside it.
KnownFolders folders_in(const fs::path& root) {
  KnownFolders f;
  f.home = root / "home";
  f.app = f.home / ".local/share/com.TALVO.mobile";
  f.download = f.home / "Downloads";
  f.desktop = f.home / "Desktop";
  f.document = f.home / "Documents";
  f.picture = f.home / "Pictures";
  f.video = f.home / "Videos";
  f.resource = root / "opt/talvo";
  return f;
}

// descendants does not match its base, as the matching table shows. So each user folder needs its
// own itself entry, while the app's databases folder gets only descendants.
TEST(Scope, InitialEntriesFollowTheDocumentedOrder) {
  TempDir dir;
  const auto f = folders_in(dir.path());
  const auto entries = initial_scope_entries(f);
  // One databases entry plus two for each of the seven other folders gives 15.
  ASSERT_EQ(entries.size(), 15u);
  const std::pair<fs::path, ScopeReach> expected[] = {
      {f.app / "databases", ScopeReach::descendants}, {f.download, ScopeReach::descendants},
      {f.download, ScopeReach::itself},               {f.desktop, ScopeReach::descendants},
      {f.desktop, ScopeReach::itself},                {f.document, ScopeReach::descendants},
      {f.document, ScopeReach::itself},               {f.home, ScopeReach::descendants},
      {f.home, ScopeReach::itself},                   {f.picture, ScopeReach::descendants},
      {f.picture, ScopeReach::itself},                {f.resource, ScopeReach::descendants},
      {f.resource, ScopeReach::itself},               {f.video, ScopeReach::descendants},
      {f.video, ScopeReach::itself},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].base, expected[i].first) << i;
    EXPECT_EQ(entries[i].reach, expected[i].second) << i;
  }
}

// Only home is set: folders left empty are dropped, and home yields its two entries.
TEST(Scope, UnknownFoldersAreLeftOut) {
  KnownFolders f;
  f.home = "/home/ann";
  EXPECT_EQ(initial_scope_entries(f).size(), 2u);
}

// The resource folder is derived from the executable's path as a share/talvo folder beside its
// parent. For example, /usr/bin/talvo gives /usr/share/talvo and /work/out/host/talvo gives
// /work/out/share/talvo. Neither the executable nor other share folders fall inside it.
TEST(Scope, ResourceFolderIsTheInstalledShareFolderNotTheExecutables) {
  EXPECT_EQ(resource_folder("/usr/bin/talvo"), fs::path("/usr/share/talvo"));
  EXPECT_EQ(resource_folder("/opt/talvo-2.6.5/bin/talvo"), fs::path("/opt/talvo-2.6.5/share/talvo"));
  EXPECT_EQ(resource_folder("/work/out/host/talvo"), fs::path("/work/out/share/talvo"));
  const ScopeEntry resource{canonical_base(resource_folder("/usr/bin/talvo")), ScopeReach::descendants};
  EXPECT_FALSE(entry_permits(resource, "/usr/bin/talvo"));
  EXPECT_FALSE(entry_permits(resource, "/usr/share/other/file"));
}

struct MatchCase {
  const char* base;
  ScopeReach reach;
  const char* path;
  bool permitted;
};

// Matching compares whole path components, so /home/anna is not under /home/ann. descendants
// excludes the base, itself matches only the base, and children matches the base and its direct
// entries. A relative path is refused, and a base of / covers every absolute path below it.
TEST(Scope, EntryMatchingTable) {
  const MatchCase cases[] = {
      {"/home/ann", ScopeReach::descendants, "/home/ann/a.txt", true},
      {"/home/ann", ScopeReach::descendants, "/home/ann/deep/er/a.txt", true},
      {"/home/ann", ScopeReach::descendants, "/home/ann", false},
      {"/home/ann", ScopeReach::descendants, "/home/anna/a.txt", false},  // a sibling with a longer name
      {"/home/ann", ScopeReach::descendants, "/home/a.txt", false},
      {"/home/ann", ScopeReach::descendants, "relative/a.txt", false},
      {"/home/ann", ScopeReach::itself, "/home/ann", true},
      {"/home/ann", ScopeReach::itself, "/home/ann/a.txt", false},
      {"/data", ScopeReach::children, "/data", true},
      {"/data", ScopeReach::children, "/data/a.txt", true},
      {"/data", ScopeReach::children, "/data/sub/a.txt", false},
      {"/", ScopeReach::descendants, "/etc/passwd", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_permits({c.base, c.reach}, c.path), c.permitted) << c.base << " " << c.path;
  }
}

// With false, only direct entries of the folder match. With true, the folder itself and everything
// below match, and a trailing slash is accepted. The relative and empty paths do not let
// /srv/other.txt through.
TEST(Scope, AllowDirectoryAddsRecursiveOrDirectChildren) {
  FileScope scope;
  scope.allow_directory("/srv/shared", false);
  scope.allow_directory("/srv/deep/", true);
  scope.allow_directory("relative/dir", true);
  scope.allow_directory("", true);
  EXPECT_TRUE(scope.permits("/srv/shared/a.txt"));
  EXPECT_FALSE(scope.permits("/srv/shared/sub/a.txt"));
  EXPECT_TRUE(scope.permits("/srv/deep"));
  EXPECT_TRUE(scope.permits("/srv/deep/x/y/z.txt"));
  EXPECT_FALSE(scope.permits("/srv/other.txt"));
}

// Escapes are decoded, but a path is refused if it is not absolute or has an empty, "." or ".."
// segment, decoded or not. An encoded slash, a NUL byte or a malformed escape is also refused, and
// so are "/" alone and the empty string.
TEST(LocalFileUrl, PathDecodingTable) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/home/ann/a.txt", "/home/ann/a.txt"},
      {"/home/ann/My%20Files/a%231.png", "/home/ann/My Files/a#1.png"},
      {"/home/ann/%C3%A9t%C3%A9.txt", "/home/ann/\xC3\xA9t\xC3\xA9.txt"},
      {"/home/ann/../../etc/passwd", std::nullopt},
      {"/home/ann/%2e%2e/%2E%2E/etc/passwd", std::nullopt},
      {"/home/ann/.%2e/x", std::nullopt},
      {"/home/ann/./a.txt", std::nullopt},
      {"/home%2fann/a.txt", std::nullopt},
      {"/home/ann/a%00.txt", std::nullopt},
      {"/home//ann", std::nullopt},
      {"/home/ann/", std::nullopt},
      {"/home/ann/%zz", std::nullopt},
      {"home/ann", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& [url_path, expected] : cases) EXPECT_EQ(local_file_path_from_url(url_path), expected) << url_path;
}

// Each test gets a fresh tree: two files inside the scope, one secret file outside it, and an
// empty Downloads folder used for links.
class LocalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    touch(dir.path() / "home/Pictures/cat.png", "\x89PNG");
    touch(dir.path() / "home/Documents/deep/report.pdf", "%PDF");
    touch(dir.path() / "secret/key.txt", "secret");
    fs::create_directories(dir.path() / "home/Downloads");
    scope = std::make_unique<FileScope>(initial_scope_entries(folders_in(dir.path())));
  }
  // Turns the answer into an HTTP-like number: 200 when a file was opened, else the refusal's
  // status.
  int status_of(const fs::path& path) {
    auto answer = open_local_file(path.string(), *scope);
    return std::holds_alternative<OpenedLocalFile>(answer) ? 200 : std::get<LocalFileRefusal>(answer).status;
  }
  TempDir dir;
  std::unique_ptr<FileScope> scope;
};

// An opened file carries its size, its path and a descriptor that reads its content.
TEST_F(LocalFile, ServesFilesInsideTheScope) {
  auto answer = open_local_file((dir.path() / "home/Documents/deep/report.pdf").string(), *scope);
  ASSERT_TRUE(std::holds_alternative<OpenedLocalFile>(answer));
  const auto& file = std::get<OpenedLocalFile>(answer);
  EXPECT_EQ(file.size, 4u);
  EXPECT_EQ(file.path, dir.path() / "home/Documents/deep/report.pdf");
  char head[4];
  EXPECT_EQ(::pread(file.fd.get(), head, 4, 0), 4);
}

// Several escapes all get 403: a file link and a folder link inside the scope that point outside,
// encoded ".." segments and a missing file outside.
TEST_F(LocalFile, RefusesOutsideTraversalAndSymlinkEscape) {
  fs::create_symlink(dir.path() / "secret/key.txt", dir.path() / "home/Pictures/innocent.png");
  fs::create_directory_symlink(dir.path() / "secret", dir.path() / "home/Downloads/linked");
  EXPECT_EQ(status_of(dir.path() / "secret/key.txt"), 403);
  EXPECT_EQ(status_of(dir.path() / "home/Pictures/innocent.png"), 403);
  EXPECT_EQ(status_of(dir.path() / "home/Downloads/linked/key.txt"), 403);
  const std::string traversal = (dir.path() / "home/Pictures").string() + "/%2e%2e/%2e%2e/secret/key.txt";
  EXPECT_EQ(std::get<LocalFileRefusal>(open_local_file(traversal, *scope)).status, 403);
  EXPECT_EQ(status_of(dir.path() / "secret/missing.txt"), 403);  // outside: existence is not told
}

// The link lies outside the scope but its target is inside, so it is served: the check is made on
// the resolved path, not the one requested.
TEST_F(LocalFile, SymlinkIntoTheScopeIsJudgedByItsTarget) {
  fs::create_symlink(dir.path() / "home/Pictures/cat.png", dir.path() / "secret/cat-link.png");
  EXPECT_EQ(status_of(dir.path() / "secret/cat-link.png"), 200);
}

// A folder inside the scope is answered like a missing file.
TEST_F(LocalFile, MissingAndNonRegularFilesAre404) {
  EXPECT_EQ(status_of(dir.path() / "home/Pictures/none.png"), 404);
  EXPECT_EQ(status_of(dir.path() / "home/Documents/deep"), 404);
}

// allow_directory changes the live scope, so the same path goes from 403 to 200 without rebuilding
// it.
TEST_F(LocalFile, AllowDirOpensAnotherFolder) {
  EXPECT_EQ(status_of(dir.path() / "secret/key.txt"), 403);
  scope->allow_directory((dir.path() / "secret").string(), false);
  EXPECT_EQ(status_of(dir.path() / "secret/key.txt"), 200);
}

}  // namespace
}  // namespace talvo
