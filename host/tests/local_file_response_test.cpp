/*
 * Tests parse_range, which turns an optional Range header and a file size into WholeFile, a
 * ByteSpan of offset and length, or Unsatisfiable. Also tests plan_local_file_answer, which turns
 * that result, the size, a HEAD flag, a media type and the app origin into a status, a body span
 * and a header list.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "scope/local_file_response.hpp"

namespace talvo {
namespace {

struct RangeCase {
  const char* header;  // nullptr: no Range header
  std::uint64_t size;
  RangeRequest expected;
};

// Runs one ReadsOneByteRange check for each RangeCase listed below.
class RangeParse : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeParse, ReadsOneByteRange) {
  const auto& c = GetParam();
  // A missing header becomes nullopt rather than an empty view, because "" is a separate case that
  // must also give WholeFile.
  const auto header = c.header != nullptr ? std::optional<std::string_view>(c.header) : std::nullopt;
  EXPECT_EQ(parse_range(header, c.size), c.expected) << (c.header != nullptr ? c.header : "(none)") << " of " << c.size;
}

// The end is inclusive, so bytes=10-19 is ByteSpan{10, 10}, and a suffix -30 of 100 starts at 70.
// An overflowing start is unsatisfiable while an overflowing end is clamped. Anything malformed or
// multiple is ignored and serves the whole file.
INSTANTIATE_TEST_SUITE_P(
    Headers, RangeParse,
    ::testing::Values(
        RangeCase{nullptr, 100, WholeFile{}},
        RangeCase{"bytes=0-0", 100, ByteSpan{0, 1}},
        RangeCase{"bytes=10-19", 100, ByteSpan{10, 10}},
        RangeCase{"bytes=90-500", 100, ByteSpan{90, 10}},        // the end is clamped to the file
        RangeCase{"bytes=99-", 100, ByteSpan{99, 1}},
        RangeCase{"bytes=0-", 100, ByteSpan{0, 100}},
        RangeCase{"bytes=-30", 100, ByteSpan{70, 30}},
        RangeCase{"bytes=-500", 100, ByteSpan{0, 100}},         // a suffix longer than the file is all of it
        RangeCase{"Bytes=5-6", 100, ByteSpan{5, 2}},            // the unit ignores case
        RangeCase{"bytes=1048576-2097151", 3000000, ByteSpan{1048576, 1048576}},
        RangeCase{"bytes=100-", 100, Unsatisfiable{}},           // starts past the last byte
        RangeCase{"bytes=100-200", 100, Unsatisfiable{}},
        RangeCase{"bytes=99999999999999999999999-", 100, Unsatisfiable{}},
        RangeCase{"bytes=-0", 100, Unsatisfiable{}},
        RangeCase{"bytes=0-0", 0, Unsatisfiable{}},              // nothing of an empty file can be sent
        RangeCase{"bytes=-5", 0, Unsatisfiable{}},
        RangeCase{"bytes=0-99999999999999999999999", 100, ByteSpan{0, 100}},
        // Ignored, so the whole file: several ranges, a reversed or malformed one, another unit.
        RangeCase{"bytes=0-1,5-6", 100, WholeFile{}},
        RangeCase{"bytes=20-10", 100, WholeFile{}},
        RangeCase{"bytes=a-b", 100, WholeFile{}},
        RangeCase{"bytes=-", 100, WholeFile{}},
        RangeCase{"bytes=5", 100, WholeFile{}},
        RangeCase{"bytes=+5-6", 100, WholeFile{}},
        RangeCase{"items=0-5", 100, WholeFile{}},
        RangeCase{"", 100, WholeFile{}}));

// Returns the value of the first header whose name matches exactly, case included, or "(absent)".
std::string header_of(const LocalFilePlan& plan, std::string_view name) {
  const auto found = std::find_if(plan.headers.begin(), plan.headers.end(), [&](const auto& h) { return h.first == name; });
  return found == plan.headers.end() ? std::string("(absent)") : found->second;
}

constexpr const char* kApp = "talvo://localhost";

// A whole-file answer is a 200 spanning the file, advertises byte ranges and sends no
// Content-Range.
TEST(LocalFilePlan, WholeFileIsA200WithItsLength) {
  const auto plan = plan_local_file_answer(WholeFile{}, 1234, false, "image/png", kApp);
  EXPECT_EQ(plan.status, 200);
  EXPECT_EQ(plan.body, (ByteSpan{0, 1234}));
  EXPECT_EQ(header_of(plan, "Content-Length"), "1234");
  EXPECT_EQ(header_of(plan, "Content-Type"), "image/png");
  EXPECT_EQ(header_of(plan, "Accept-Ranges"), "bytes");
  EXPECT_EQ(header_of(plan, "Content-Range"), "(absent)");
}

// Content-Range names an inclusive end: 1048576 + 1048576 - 1 = 2097151, followed by the full
// size.
TEST(LocalFilePlan, RangeIsA206NamingItsBytesAndTheSize) {
  const auto plan = plan_local_file_answer(ByteSpan{1048576, 1048576}, 3000000, false, "video/mp4", kApp);
  EXPECT_EQ(plan.status, 206);
  EXPECT_EQ(plan.body, (ByteSpan{1048576, 1048576}));
  EXPECT_EQ(header_of(plan, "Content-Range"), "bytes 1048576-2097151/3000000");
  EXPECT_EQ(header_of(plan, "Content-Length"), "1048576");
}

// The 416 names only the size, sends no body and switches the type to text/plain whatever type was
// passed.
TEST(LocalFilePlan, UnsatisfiableIsA416WithTheSizeAndNoBody) {
  const auto plan = plan_local_file_answer(Unsatisfiable{}, 77, false, "image/png", kApp);
  EXPECT_EQ(plan.status, 416);
  EXPECT_EQ(plan.body.length, 0u);
  EXPECT_EQ(header_of(plan, "Content-Range"), "bytes */77");
  EXPECT_EQ(header_of(plan, "Content-Type"), "text/plain");
}

// HEAD keeps the full Content-Length of 5000 while the body span is empty.
TEST(LocalFilePlan, HeadSendsTheHeadersOfAGetWithoutTheBody) {
  const auto plan = plan_local_file_answer(WholeFile{}, 5000, true, "application/pdf", kApp);
  EXPECT_EQ(plan.status, 200);
  EXPECT_EQ(plan.body.length, 0u);
  EXPECT_EQ(header_of(plan, "Content-Length"), "5000");
}

// The same headers appear for every range kind; text/html is passed to show that even a page is
// sandboxed and not sniffed. The exposed-headers check looks for substrings, so the order of names
// in the list does not matter.
TEST(LocalFilePlan, EveryAnswerIsForTheAppAloneAndNeverADocument) {
  for (const RangeRequest& range : {RangeRequest{WholeFile{}}, RangeRequest{ByteSpan{0, 1}}, RangeRequest{Unsatisfiable{}}}) {
    const auto plan = plan_local_file_answer(range, 10, false, "text/html", kApp);
    EXPECT_EQ(header_of(plan, "Access-Control-Allow-Origin"), kApp);
    EXPECT_EQ(header_of(plan, "Content-Security-Policy"), "sandbox");
    EXPECT_EQ(header_of(plan, "X-Content-Type-Options"), "nosniff");
    const std::string exposed = header_of(plan, "Access-Control-Expose-Headers");
    EXPECT_NE(exposed.find("Content-Length"), std::string::npos);
    EXPECT_NE(exposed.find("Content-Range"), std::string::npos);
  }
}

}  // namespace
}  // namespace talvo
