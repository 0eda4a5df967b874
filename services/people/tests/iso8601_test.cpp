/*
 * Checks parse_iso8601_millis against a table that pairs each input with the expected
 * milliseconds, or with nullopt for a refused input.
 */
#include <gtest/gtest.h>

#include "people/usage_events.hpp"

namespace talvo::people {
namespace {

TEST(ParseIso8601, OffsetsFractionsAndCalendar) {
  constexpr std::int64_t kMarch1 = 1772355600000;  // 2026-03-01T09:00:00Z
  struct Case {
    const char* text;
    std::optional<std::int64_t> millis;
  };
  // The accepted rows show that offsets may be written with or without a colon, that lowercase t
  // and z are allowed, and that long fractions reduce to whole milliseconds. The refused rows
  // include a trailing space, a space in place of T, and an offset of 24 hours.
  const Case cases[] = {
      {"2026-03-01T09:00:00Z", kMarch1},
      {"2026-03-01T10:00:00+01:00", kMarch1},
      {"2026-03-01T04:30:00-04:30", kMarch1},
      {"2026-03-01T10:00:00+0100", kMarch1},
      {"2026-03-01T09:00:00.250Z", kMarch1 + 250},
      {"2026-03-01T09:00:00.1234567+00:00", kMarch1 + 123},
      {"2026-03-01t09:00:00z", kMarch1},
      {"2028-02-29T00:00:00Z", 1835395200000},
      {"1970-01-01T00:00:00Z", 0},
      // Refused: no offset, impossible dates and times, stray text.
      {"2026-03-01T09:00:00", std::nullopt},
      {"2026-03-01", std::nullopt},
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-03-01T24:00:00Z", std::nullopt},
      {"2026-03-01T09:60:00Z", std::nullopt},
      {"2026-03-01T09:00:00+24:00", std::nullopt},
      {"2026-03-01T09:00:00.Z", std::nullopt},
      {"2026-03-01T09:00:00Z ", std::nullopt},
      {"2026-03-01 09:00:00Z", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming c.text into the expectation names the failing row, which the loop alone would not
  // show.
  for (const Case& c : cases) EXPECT_EQ(parse_iso8601_millis(c.text), c.millis) << c.text;
}

}  // namespace
}  // namespace talvo::people
