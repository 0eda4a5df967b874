/*
 * Tests the two percent decoders. The lossy one keeps malformed escapes as literal text and
 * replaces invalid UTF-8 with U+FFFD. The strict one fails on a malformed escape but returns the
 * decoded bytes unchecked.
 */
#include "assets/percent_decode.hpp"

#include <gtest/gtest.h>

namespace talvo {
namespace {

// input is the raw text, and lossy is the expected result of percent_decode_lossy.
struct Case {
  const char* input;
  std::string lossy;
};

TEST(PercentDecode, LossyTable) {
  // r is U+FFFD in UTF-8. Each maximal invalid subpart becomes one r, so "%E2%82" gives one r and
  // "%ED%A0%80" gives three.
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%2F%2f", "//"},
      {"%41%4a%4A", "AJJ"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"100%", "100%"},
      {"%%41", "%A"},
      {"%C3%A9", "\xC3\xA9"},
      {"%C3", r},                          // truncated sequence
      {"%C3x", r + "x"},
      {"%FF%FE", r + r},                   // bytes never valid in UTF-8
      {"%C0%AF", r + r},                   // overlong '/'
      {"%ED%A0%80", r + r + r},            // surrogate: lead byte alone is the maximal subpart
      {"%E2%82", r},                       // one replacement for the valid prefix
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"%F4%90%80%80", r + r + r + r},     // above U+10FFFF
      {"a%00b", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode_lossy(c.input), c.lossy) << c.input;
}

// The strict decoder does not validate UTF-8, so %FF stays a single 0xFF byte, and %2e decodes to
// a dot without being refused.
TEST(PercentDecode, StrictRefusesMalformedEscapesAndKeepsBytes) {
  EXPECT_EQ(percent_decode_strict("a%20b"), "a b");
  EXPECT_EQ(percent_decode_strict("%FF"), std::string("\xFF"));
  EXPECT_EQ(percent_decode_strict("%2e%2E"), "..");
  EXPECT_FALSE(percent_decode_strict("%"));
  EXPECT_FALSE(percent_decode_strict("%4"));
  EXPECT_FALSE(percent_decode_strict("%g0"));
}

}  // namespace
}  // namespace talvo
