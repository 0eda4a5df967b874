#include "vault_storage/chunk_plan.hpp"

#include <gtest/gtest.h>

namespace talvo {
namespace {

constexpr std::int64_t MiB = 1 << 20;

struct PlanCase {
  std::int64_t size;
  std::int64_t chunks;
  std::int64_t last_chunk;  // bytes in the last chunk
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class ChunkPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ChunkPlanTest, LastChunkReachesTheEnd) {
  const PlanCase& c = GetParam();
  ASSERT_EQ(chunk_count(c.size, MiB), c.chunks);
  std::uint64_t covered = 0;
  for (std::int64_t k = 1; k <= c.chunks; ++k) {
    const std::int64_t length = k < c.chunks ? MiB : c.last_chunk;
    const auto placed = place_chunk({k, MiB, length, c.size, c.chunks}, c.size);
    ASSERT_TRUE(std::holds_alternative<ChunkPlacement>(placed)) << std::get<std::string>(placed);
    const auto& p = std::get<ChunkPlacement>(placed);
    EXPECT_EQ(p.offset, covered);
    EXPECT_EQ(p.length, static_cast<std::uint64_t>(length));
    covered += p.length;
  }
  EXPECT_EQ(covered, static_cast<std::uint64_t>(c.size));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChunkPlanTest,
                         ::testing::Values(PlanCase{1, 1, 1}, PlanCase{MiB, 1, MiB},
                                           PlanCase{2 * MiB - 1, 1, 2 * MiB - 1}, PlanCase{2 * MiB, 2, MiB},
                                           PlanCase{11 * MiB / 2, 5, 3 * MiB / 2}, PlanCase{3 * MiB - 1, 2, 2 * MiB - 1}));

TEST(ChunkPlan, RefusesChunksThatDoNotFitTheFile) {
  const std::int64_t size = 3 * MiB + 10;  // 3 chunks, the last 1 MiB + 10
  const ChunkDescription bad[] = {
      {0, MiB, MiB, size, 3},             // numbers start at 1
      {4, MiB, MiB, size, 3},             // beyond the last
      {3, MiB, MiB, size, 3},             // the last chunk is longer
      {1, MiB, MiB + 10, size, 3},        // only the last may be longer
      {1, MiB, MiB, size + 1, 3},         // not the size the file was created with
      {1, MiB, MiB, size, 4},             // wrong count
      {1, 2 * MiB, 2 * MiB, size, 1},     // chunk size above 1 MiB
      {1, 1024, 1024, size, size / 1024}, // tiny chunks
  };
  for (const ChunkDescription& chunk : bad) {
    EXPECT_TRUE(std::holds_alternative<std::string>(place_chunk(chunk, size)))
        << chunk.number << '/' << chunk.chunk_size << '/' << chunk.current_size;
  }
}

}  // namespace
}  // namespace talvo
