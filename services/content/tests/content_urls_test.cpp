/*
 * Tests of signed content links and percent_encode. They check the exact form of a signed path,
 * and that verify accepts the untouched fields but rejects a change to any one of them. They also
 * check the key file: 32 bytes, owner-only, reused across opens, and regenerated when damaged.
 */
#include "content/content_urls.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/random.hpp"

namespace talvo {
namespace {

namespace fs = std::filesystem;

class ContentUrlsTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(dir_); }

  // The query value of `name` in a signed path.
  static std::string query_value(const std::string& path, const std::string& name) {
    // Reads from the first "name=" up to the next '&'. When none follows, find gives npos and
    // substr clamps the length to what remains.
    const std::size_t at = path.find(name + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 1;
    return path.substr(from, path.find('&', from) - from);
  }

  fs::path dir_ = fs::temp_directory_path() / ("talvo-urls-" + random_hex(6));
};

TEST_F(ContentUrlsTest, SignedPathVerifiesAndAnyChangedFieldDoesNot) {
  const auto signer = ContentUrlSigner::open(dir_);
  const std::string path = signer.signed_path(ContentArea::Vault, "abc123", "application/pdf", 1900000000);
  // rfind from position 0 can only match at the start, so a result of 0 means the path begins with
  // this prefix; the type's '/' must appear as %2F.
  EXPECT_EQ(path.rfind("/content/vault/abc123?type=application%2Fpdf&expires=1900000000&signature=", 0), 0u) << path;
  const std::string signature = query_value(path, "signature");
  EXPECT_TRUE(signer.verify("vault", "abc123", "application/pdf", "1900000000", signature));

  std::string flipped = signature;
  // Always changes the first character: an 'a' becomes 'b' and anything else becomes 'a'.
  flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
  EXPECT_FALSE(signer.verify("vault", "abc123", "application/pdf", "1900000000", flipped));
  EXPECT_FALSE(signer.verify("vault", "abc124", "application/pdf", "1900000000", signature));
  EXPECT_FALSE(signer.verify("vault", "abc123", "text/html", "1900000000", signature));
  EXPECT_FALSE(signer.verify("vault", "abc123", "application/pdf", "1900000001", signature));
  // The same key under another area name must fail too, because the area is part of what is
  // signed.
  EXPECT_FALSE(signer.verify("vault-thumbnails", "abc123", "application/pdf", "1900000000", signature));
  EXPECT_FALSE(signer.verify("vault", "abc123", "application/pdf", "1900000000", ""));
  EXPECT_FALSE(signer.verify("vault", "abc123", "application/pdf", "1900000000", signature.substr(1)));
}

TEST_F(ContentUrlsTest, KeyIsKeptPrivateAndSurvivesReopening) {
  const std::string first = ContentUrlSigner::open(dir_).signed_path(ContentArea::Vault, "k", "", 1);
  const std::string second = ContentUrlSigner::open(dir_).signed_path(ContentArea::Vault, "k", "", 1);
  // Identical paths for identical inputs show that the second open reused the stored key instead
  // of making a new one.
  EXPECT_EQ(first, second);
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "content-url.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST_F(ContentUrlsTest, DamagedKeyIsReplaced) {
  const std::string before = ContentUrlSigner::open(dir_).signed_path(ContentArea::Vault, "k", "", 1);
  // Leaves five bytes where a 32-byte key is expected.
  std::ofstream(dir_ / "content-url.key", std::ios::trunc) << "short";
  const std::string after = ContentUrlSigner::open(dir_).signed_path(ContentArea::Vault, "k", "", 1);
  EXPECT_NE(before, after);
  EXPECT_EQ(fs::file_size(dir_ / "content-url.key"), 32u);
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(percent_encode("image/svg+xml; a=b"), "image%2Fsvg%2Bxml%3B%20a%3Db");
  EXPECT_EQ(percent_encode("A-z_0.9~"), "A-z_0.9~");
}

}  // namespace
}  // namespace talvo
