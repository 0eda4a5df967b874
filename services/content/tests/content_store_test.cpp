/*
 * Tests of the content store: which names it accepts, and how an upload assembled by positional
 * writes becomes a stored file only at commit. They also cover whole-file replacement, tolerant
 * removal and refusal of paths that would leave the store's folder. Each test runs on a store in
 * its own random temporary folder, deleted afterwards.
 */
#include "content/content_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "core/random.hpp"
#include "core/unique_fd.hpp"

namespace talvo {
namespace {

namespace fs = std::filesystem;

TEST(ContentName, OnlyGeneratedNamesAreAccepted) {
  for (const char* good : {"0123abcdef", "abc-lg", "z"}) EXPECT_TRUE(is_content_name(good)) << good;
  // The rejected names cover both path separators, dot segments, upper case, a leading '-', dots
  // and blanks. Below, 101 characters is over the length limit, while a freshly generated key must
  // pass.
  for (const char* bad : {"", "..", "../etc/passwd", "a/b", "ABC", "-lg", "a.b", "a b", "a\\b"}) {
    EXPECT_FALSE(is_content_name(bad)) << bad;
  }
  EXPECT_FALSE(is_content_name(std::string(101, 'a')));
  EXPECT_TRUE(is_content_name(new_content_key()));
}

class ContentStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(dir_); }
  // dir_ is declared before store_, so it is initialised first and the store is built on a
  // finished path.
  fs::path dir_ = fs::temp_directory_path() / ("talvo-store-" + random_hex(6));
  ContentStore store_{dir_};
};

TEST_F(ContentStoreTest, StagingAssemblesOutOfOrderWritesAndCommitsAtomically) {
  {
    // The descriptor closes at the end of this block, before commit_staging moves the staged bytes
    // into the vault.
    const UniqueFd staging(::open(store_.staging_path("up1").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(staging.ok());
    write_at(staging.get(), 4, "5678");
    write_at(staging.get(), 0, "xxxx");
    write_at(staging.get(), 0, "1234");  // a repeated write replaces the earlier bytes
  }
  EXPECT_FALSE(store_.size_of(ContentArea::Vault, "key1"));
  store_.commit_staging("up1", ContentArea::Vault, "key1");
  EXPECT_EQ(store_.read_all(ContentArea::Vault, "key1"), "12345678");
  EXPECT_FALSE(fs::exists(store_.staging_path("up1")));
  // Asking for 10 bytes from offset 6 of an 8-byte file yields only the 2 that exist.
  EXPECT_EQ(store_.read(ContentArea::Vault, "key1", 6, 10), "78");
}

TEST_F(ContentStoreTest, WriteFileReplacesAndRemoveToleratesMissingFiles) {
  store_.write_file(ContentArea::VaultThumbnails, "t-lg", "one");
  store_.write_file(ContentArea::VaultThumbnails, "t-lg", "two");
  EXPECT_EQ(store_.read_all(ContentArea::VaultThumbnails, "t-lg"), "two");
  store_.remove(ContentArea::VaultThumbnails, "t-lg");
  // The second remove finds no file and must not throw.
  store_.remove(ContentArea::VaultThumbnails, "t-lg");
  EXPECT_FALSE(store_.read_all(ContentArea::VaultThumbnails, "t-lg"));
  // Only the target remains: no temporary files are left in staging.
  EXPECT_TRUE(fs::is_empty(dir_ / "contents" / "staging"));
}

TEST_F(ContentStoreTest, RefusesNamesThatCouldLeaveItsFolder) {
  EXPECT_THROW((void)store_.path_of(ContentArea::Vault, "../x"), std::invalid_argument);
  EXPECT_THROW((void)store_.staging_path("../../x"), std::invalid_argument);
}

}  // namespace
}  // namespace talvo
