/*
 * Table tests for percent_decode and parse_target: each case names the exact decoded result, or a
 * refusal shown as nullopt or as no target with a non-empty error.
 */
#include "net/request_target.hpp"

#include <gtest/gtest.h>

namespace talvo::net {
namespace {

TEST(PercentDecode, DecodesOrRefuses) {
  struct Case {
    const char* input;
    bool plus_is_space;
    std::optional<std::string> expected;
  };
  // plus_is_space only governs a literal plus: %2B decodes to a plus, lowercase hex is accepted
  // and escaped UTF-8 bytes come out unchanged.
  for (const Case& c : {
           Case{"+12015550100", false, "+12015550100"},  // numbers go into paths unencoded
           Case{"%2B12015550100", false, "+12015550100"},
           Case{"a+b", true, "a b"},
           Case{"a%20b%2fc", true, "a b/c"},
           Case{"%C3%A9", false, "\xC3\xA9"},
           Case{"", false, ""},
           Case{"%", false, std::nullopt},
           Case{"%4", false, std::nullopt},
           Case{"abc%", true, std::nullopt},
           Case{"%zz", false, std::nullopt},
           Case{"%4g", false, std::nullopt},
           Case{"a%00b", false, std::nullopt},
       }) {
    EXPECT_EQ(percent_decode(c.input, c.plus_is_space), c.expected) << c.input;
  }
}

TEST(PercentDecode, RawNulIsRefused) {
  // The length 3 keeps the NUL inside the view; a bare literal would end before it and test only
  // "a".
  EXPECT_EQ(percent_decode(std::string_view("a\0b", 3), false), std::nullopt);
}

TEST(ParseTarget, SplitsPathAndQuery) {
  // Expected: a repeated key keeps its first value, a bare key maps to "", "=v" gives an empty
  // key, the empty pair between && is dropped, and %26 decodes to & only after splitting, so it
  // stays in the value.
  const auto result = parse_target("/auth/mobile-verification-code/+12015550100?a=1&b=x+y&c&a=2&=v&&d=%26");
  ASSERT_TRUE(result.target) << result.error;
  EXPECT_EQ(result.target->path, "/auth/mobile-verification-code/+12015550100");
  const std::map<std::string, std::string> expected{{"a", "1"}, {"b", "x y"}, {"c", ""}, {"", "v"}, {"d", "&"}};
  EXPECT_EQ(result.target->query, expected);
}

TEST(ParseTarget, RefusesWhatIsNotADecodablePath) {
  for (const char* target : {"", "*", "http://127.0.0.1/x", "/a%zz", "/a%00", "/a?x=%G0", "/a?%=1"}) {
    const auto result = parse_target(target);
    EXPECT_FALSE(result.target) << target;
    EXPECT_FALSE(result.error.empty()) << target;
  }
}

}  // namespace
}  // namespace talvo::net
