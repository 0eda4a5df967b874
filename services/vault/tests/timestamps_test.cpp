/*
 * Table-driven check of lenient ISO 8601 parsing. Each case gives an input and either its expected
 * UTC rendering, always with milliseconds and Z, or null when the text must be refused.
 */
#include <gtest/gtest.h>

#include "core/clock.hpp"

namespace talvo::vault {
namespace {

struct TimeCase {
  const char* text;
  const char* utc;  // nullptr: refused
};

// Lets gtest show a case as its quoted input in failure output.
void PrintTo(const TimeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TimestampTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimestampTest, ParsesToUtc) {
  const TimeCase& c = GetParam();
  const auto parsed = parse_iso8601(c.text, Iso8601Form::Lenient);
  if (!c.utc) {
    EXPECT_FALSE(parsed) << c.text;
  } else {
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(iso8601(*parsed), c.utc) << c.text;
  }
}

// Accepted: offsets with and without a colon, a space where URL decoding turned "+" into one,
// fractions kept to milliseconds (.1234 gives .123, .5 gives .500), no zone read as UTC, and an
// offset that carries into the next year. Refused: an impossible date or hour, a date alone,
// trailing text, empty input, and a dot with no digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampTest,
    ::testing::Values(TimeCase{"2026-12-14T10:01:55+00:00", "2026-12-14T10:01:55.000Z"},
                      TimeCase{"2026-12-14T10:01:55+02:00", "2026-12-14T08:01:55.000Z"},
                      TimeCase{"2026-12-14T00:30:00-05:30", "2026-12-14T06:00:00.000Z"},
                      TimeCase{"2026-12-14T10:01:55 02:00", "2026-12-14T08:01:55.000Z"},  // unencoded "+"
                      TimeCase{"2026-12-14T10:01:55.1234Z", "2026-12-14T10:01:55.123Z"},
                      TimeCase{"2026-12-14T10:01:55.5Z", "2026-12-14T10:01:55.500Z"},
                      TimeCase{"2026-12-14T10:01:55", "2026-12-14T10:01:55.000Z"},
                      TimeCase{"2026-12-14T10:01:55+0100", "2026-12-14T09:01:55.000Z"},
                      TimeCase{"2026-12-31T23:30:00-01:00", "2027-01-01T00:30:00.000Z"},
                      TimeCase{"2026-02-30T10:00:00Z", nullptr}, TimeCase{"2026-12-14", nullptr},
                      TimeCase{"2026-12-14T25:00:00Z", nullptr}, TimeCase{"2026-12-14T10:01:55+00:00x", nullptr},
                      TimeCase{"yesterday", nullptr}, TimeCase{"", nullptr},
                      TimeCase{"2026-12-14T10:01:55.Z", nullptr}));

}  // namespace
}  // namespace talvo::vault
