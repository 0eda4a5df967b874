/*
 * Checks the embedded asset table against the fixture bundle on disk. Its keys must equal the
 * sorted, "/"-prefixed relative paths of every regular file, each key must return the file's exact
 * bytes, near-miss keys must be absent, and a percent-encoded request must resolve to the decoded
 * key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "assets/asset_handler.hpp"
#include "assets/embedded_table.hpp"
#include "tests/support/files.hpp"

namespace talvo {
// Declared in talvo itself, outside the anonymous namespace, so it refers to the externally linked
// table.
const EmbeddedAssetTable& fixture_assets();

namespace {

using testing::read_file;

const std::filesystem::path kFixture = std::filesystem::path(TALVO_SOURCE_DIR) / "tests/fixture-bundle";

// The generated table (talvo-embed + gperf + .incbin) round-trips every file of its bundle.
TEST(EmbeddedTable, HoldsEveryFileOfTheBundleByKey) {
  const auto& table = fixture_assets();
  std::vector<std::string> expected;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kFixture)) {
    if (entry.is_regular_file()) {
      // generic_string uses '/' separators, giving keys such as "/docs/read me ü.txt".
      expected.push_back("/" + std::filesystem::relative(entry.path(), kFixture).generic_string());
    }
  }
  // Sorted because the comparison with keys() is order-sensitive.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> keys(table.keys().begin(), table.keys().end());
  EXPECT_EQ(keys, expected);
  for (const auto& key : expected) {
    const auto bytes = lookup_asset(table, key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), read_file(kFixture / key.substr(1))) << key;
  }
}

TEST(EmbeddedTable, UnknownKeysAndPrefixesAreAbsent) {
  const auto& table = fixture_assets();
  // Lookup is exact and case-sensitive: an empty key, the root, a shortened name, a trailing
  // space, a missing slash, a folder prefix and an upper-case name all miss.
  for (const char* key : {"", "/", "/index.htm", "/index.html ", "index.html", "/static", "/INDEX.HTML"}) {
    EXPECT_FALSE(table.find(key)) << key;
  }
}

TEST(EmbeddedTable, PercentEncodedRequestFindsTheDecodedKey) {
  std::ostringstream warnings;
  // %20 decodes to a space and %C3%BC to the UTF-8 bytes of ü; std::get throws if the answer is
  // not an AssetResponse, and no warning may be written.
  auto answer = answer_asset_request(fixture_assets(), "/docs/read%20me%20%C3%BC.txt", "talvo://localhost", warnings);
  const auto& response = std::get<AssetResponse>(answer);
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), read_file(kFixture / "docs/read me \xC3\xBC.txt"));
  EXPECT_EQ(response.media_type, "text/plain");
  EXPECT_EQ(warnings.str(), "");
}

}  // namespace
}  // namespace talvo
