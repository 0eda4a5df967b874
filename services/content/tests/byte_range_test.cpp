/*
 * Table-driven checks of parse_range, all with a 1000-byte cap. Each case gives a Range header and
 * a body size and expects one of three answers: the whole body, a part of it, or unsatisfiable.
 * Start and length are compared only for a part, so a "bytes=0-" on a 5000-byte body must come
 * back as 0 plus 1000.
 */
#include "content/byte_range.hpp"

#include <gtest/gtest.h>

namespace talvo {
namespace {

using Kind = RangeRequest::Kind;

struct RangeCase {
  const char* header;
  std::uint64_t size;
  Kind kind;
  std::uint64_t first;
  std::uint64_t length;
};

// Lets gtest print a failing case as its header and size rather than as raw struct bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << '"' << c.header << "\" of " << c.size; }

class ByteRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ByteRangeTest, Parses) {
  const RangeCase& c = GetParam();
  const RangeRequest range = parse_range(c.header, c.size, /*max_length=*/1000);
  EXPECT_EQ(range.kind, c.kind) << c.header;
  // Whole and Unsatisfiable leave first and length unspecified, so the table's zeros there are
  // never compared.
  if (c.kind == Kind::Partial) {
    EXPECT_EQ(range.first, c.first) << c.header;
    EXPECT_EQ(range.length, c.length) << c.header;
  }
}

// A suffix counts back from the end: "-50" of 500 starts at 500 - 50 = 450. An end past the body
// is clipped to it. Any header that is not one well-formed byte range falls back to the whole
// body, including a start too large for 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteRangeTest,
    ::testing::Values(RangeCase{"", 500, Kind::Whole, 0, 0},                 // no header
                      RangeCase{"bytes=0-99", 500, Kind::Partial, 0, 100},   // closed
                      RangeCase{"bytes=100-", 500, Kind::Partial, 100, 400}, // open-ended
                      RangeCase{"bytes=-50", 500, Kind::Partial, 450, 50},   // suffix
                      RangeCase{"bytes=-900", 500, Kind::Partial, 0, 500},   // suffix longer than the body
                      RangeCase{"bytes=400-900", 500, Kind::Partial, 400, 100},  // end beyond the body
                      RangeCase{"bytes=0-", 5000, Kind::Partial, 0, 1000},   // shortened to the maximum
                      RangeCase{"bytes=499-499", 500, Kind::Partial, 499, 1},
                      RangeCase{"bytes=500-", 500, Kind::Unsatisfiable, 0, 0},
                      RangeCase{"bytes=-0", 500, Kind::Unsatisfiable, 0, 0},
                      RangeCase{"bytes=9-3", 500, Kind::Whole, 0, 0},        // reversed: ignored
                      RangeCase{"bytes=0-1,5-6", 500, Kind::Whole, 0, 0},    // several ranges: ignored
                      RangeCase{"items=0-1", 500, Kind::Whole, 0, 0},
                      RangeCase{"bytes=x-1", 500, Kind::Whole, 0, 0},
                      RangeCase{"bytes=99999999999999999999-", 500, Kind::Whole, 0, 0}));

}  // namespace
}  // namespace talvo
