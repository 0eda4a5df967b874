#include "vault_storage/staging_files.hpp"

#include <gtest/gtest.h>

#include "core/random.hpp"

namespace talvo {
namespace {

namespace fs = std::filesystem;

TEST(StagingFiles, KeepsFilesOpenUpToItsBoundAndWritesThroughEvictedOnesStillLand) {
  const fs::path dir = fs::temp_directory_path() / ("talvo-staging-" + random_hex(6));
  {
    const ContentStore contents(dir);
    StagingFiles files(contents, 2);
    const auto first = files.open("aaa");
    EXPECT_EQ(files.open("aaa"), first) << "the same upload reuses its descriptor";
    (void)files.open("bbb");
    (void)files.open("ccc");  // "aaa" is the least recently used: it closes
    EXPECT_EQ(files.open_count(), 2u);

    write_at(first->get(), 0, "held");  // a write that held the descriptor still goes through
    const auto reopened = files.open("aaa");
    EXPECT_NE(reopened, first);
    write_at(reopened->get(), 4, "-and-reopened");
    EXPECT_EQ(contents.read_staging("aaa", 0, 64), "held-and-reopened");

    files.close("aaa");
    files.close("aaa");
    EXPECT_EQ(files.open_count(), 1u);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace talvo
