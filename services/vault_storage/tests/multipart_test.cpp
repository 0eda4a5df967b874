/*
 * Checks parse_form_data against a multipart/form-data type and body: it must return each part's
 * name, optional filename and exact body bytes, accept the looser forms the format allows, and
 * return an empty result for malformed input.
 */
#include "vault_storage/multipart.hpp"

#include <gtest/gtest.h>

namespace talvo {
namespace {

// Every delimiter line in these bodies is two dashes plus this boundary, so "------B0undary" opens
// a part and "------B0undary--" closes the body.
constexpr const char* kType = "multipart/form-data; boundary=----B0undary";

TEST(FormData, ReadsFieldsAndTheFilePartWithBinaryBytes) {
  // The explicit length keeps the leading NUL from ending the string; the bytes hold a CRLF and a
  // dash-led line the parser must not take for a delimiter.
  const std::string bytes("\0\r\n--not-the-boundary\xff", 23);
  const std::string body =
      "------B0undary\r\nContent-Disposition: form-data; name=\"resumableChunkNumber\"\r\n\r\n3\r\n"
      "------B0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a;b \\\"c\\\".pdf\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n" +
      bytes + "\r\n------B0undary--\r\n";
  const auto parts = parse_form_data(kType, body);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "resumableChunkNumber");
  EXPECT_EQ((*parts)[0].body, "3");
  EXPECT_FALSE((*parts)[0].filename);
  EXPECT_EQ((*parts)[1].name, "file");
  // The quoted filename holds a semicolon and backslash-escaped quotes, so parameters must not be
  // split inside quotes and the escapes must be removed.
  EXPECT_EQ((*parts)[1].filename, "a;b \"c\".pdf");
  EXPECT_EQ((*parts)[1].body, bytes);
}

TEST(FormData, AcceptsQuotedBoundariesAndAPreamble) {
  // The type matches regardless of case, the boundary may follow another parameter and be quoted
  // with a space in it, text before the first delimiter is skipped, and the closing delimiter
  // needs no trailing CRLF.
  const auto parts = parse_form_data(R"(Multipart/Form-Data; charset=utf-8; boundary="x y")",
                                     "ignored preamble\r\n--x y\r\ncontent-disposition: form-data; name=a\r\n\r\n1\r\n--x y--");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ((*parts)[0].name, "a");
  EXPECT_EQ((*parts)[0].body, "1");
}

TEST(FormData, RefusesWhatDoesNotFollowTheFormat) {
  const std::string part = "------B0undary\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n";
  const std::pair<const char*, std::string> bad[] = {
      {"application/json", part + "------B0undary--"},
      {"multipart/form-data", part + "------B0undary--"},             // no boundary
      {"multipart/form-data; boundary=", part + "------B0undary--"},  // empty boundary
      {kType, part},                                                  // never closed
      {kType, "------B0undary\r\nContent-Disposition: form-data\r\n\r\n1\r\n------B0undary--"},  // no name
      {kType, "------B0undary\r\nContent-Disposition: attachment; name=a\r\n\r\n1\r\n------B0undary--"},
      {kType, "------B0undary\r\nno colon here\r\n\r\n1\r\n------B0undary--"},
      {kType, "------B0undary\r\nContent-Disposition: form-data; name=a\r\n1\r\n------B0undary--"},  // no blank line
      {kType, "------B0undaryjunk"},
      {kType, ""},
  };
  for (const auto& [type, body] : bad) EXPECT_FALSE(parse_form_data(type, body)) << type << " | " << body;

  std::string many;
  for (int i = 0; i < 100; ++i) many += part;
  // One hundred copies of a part that passes alone are refused as a whole.
  EXPECT_FALSE(parse_form_data(kType, many + "------B0undary--"));
  EXPECT_TRUE(parse_form_data(kType, "------B0undary--"));  // no parts at all is well formed
}

}  // namespace
}  // namespace talvo
