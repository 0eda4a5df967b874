/*
 * Tests answer_asset_request against an in-memory table of Brotli-compressed blobs. The tests
 * check which stored asset a request path resolves to, the media type chosen, how many warning
 * lines the fallbacks log, and the two headers every answer carries. A parameterised table covers
 * path resolution, percent-decoding and type detection. Separate tests pin the exact warning text,
 * show that corrupt or mis-sized blobs fall back to index.html, that a table without index.html
 * fails, and that the Allow-Origin header echoes the origin passed in.
 */
#include "assets/asset_handler.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace talvo {
namespace {

// size goes in as the buffer's capacity and comes back as the number of bytes written, which the
// resize keeps; quality is 5.
std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// An in-memory table: lets a test store corrupt data or leave out index.html.
class MemoryTable final : public AssetTable {
 public:
  // add records the true uncompressed length, so only add_raw can store a blob whose recorded size
  // is wrong.
  void add(std::string key, std::string_view content) { add_raw(std::move(key), brotli(content), content.size()); }
  void add_raw(std::string key, std::vector<std::uint8_t> compressed, std::size_t size) {
    entries_[std::move(key)] = {std::move(compressed), size};
  }
  std::optional<CompressedAsset> find(std::string_view key) const override {
    const auto found = entries_.find(std::string(key));
    if (found == entries_.end()) return std::nullopt;
    // The blob is copied out of the map into the returned CompressedAsset.
    return CompressedAsset{found->second.first, found->second.second};
  }

 private:
  std::map<std::string, std::pair<std::vector<std::uint8_t>, std::size_t>> entries_;
};

const std::string kIndex = "<!doctype html><div id=\"root\"></div>";
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0h1\"/></svg>";
// The explicit length keeps exactly the 8 signature bytes, and 24 zero bytes pad the blob; the
// cases below expect image/png for it whatever the extension.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, '\0');

MemoryTable bundle() {
  MemoryTable table;
  table.add("/index.html", kIndex);
  table.add("/static/js/main.26b0a82e.chunk.js", "console.log(1)");
  table.add("/static/media/RiNoteFill.4468598c.svg", kSvg);
  table.add("/static/media/logo.png", kPng);
  table.add("/static/media/no-extension", kPng);
  table.add("/static/media/icon.png.txt", kPng);  // signature beats extension
  table.add("/about.html", "<p>about</p>");
  table.add("/static/css/app.css", "body{}");
  table.add("/manifest.json", "{}");
  table.add("/robots.txt", "User-agent: *");
  table.add("/favicon.ico", "ICO?");
  // The explicit length is needed because the bytes contain NULs, which would end the C-string
  // constructor early.
  table.add("/fonts/Inter Regular.ttf", std::string("\x00\x01\x00\x00\x00\x10", 6));
  // The key holds the raw UTF-8 bytes that the percent-encoded requests below must decode to.
  table.add("/caf\xC3\xA9.txt", "cafe");
  table.add("/static/data.bin", "plain text in an unknown extension");
  return table;
}

// warning_lines is the number of newline-terminated warnings the request may log; 0 means it
// resolved directly.
struct Case {
  const char* name;
  const char* request;
  std::string body;
  const char* media_type;
  int warning_lines;
};

class AssetRequest : public ::testing::TestWithParam<Case> {};

TEST_P(AssetRequest, ServesTheExpectedAsset) {
  const Case& c = GetParam();
  const MemoryTable table = bundle();
  std::ostringstream warnings;
  // The third argument is the origin that the Allow-Origin header must echo.
  auto answer = answer_asset_request(table, c.request, "talvo://localhost", warnings);
  ASSERT_TRUE(std::holds_alternative<AssetResponse>(answer));
  const auto& response = std::get<AssetResponse>(answer);
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body);
  EXPECT_EQ(response.media_type, c.media_type);
  const std::string log = warnings.str();
  // Each fallback warning is one line, so counting newlines counts warnings.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.warning_lines) << log;
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Both headers, in this order, and nothing else, whatever asset is served.
  EXPECT_EQ(response.headers,
            (Headers{{"Access-Control-Allow-Origin", "talvo://localhost"}, {"Content-Type", c.media_type}}));
}

// In these cases, client routes and unknown scripts fall back to index.html with one warning,
// "/about" finds "/about.html", an undecodable escape is kept literally and misses, and an unknown
// extension holding text is still served as octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Table, AssetRequest,
    ::testing::Values(
        Case{"root", "/", kIndex, "text/html", 0},
        Case{"empty", "", kIndex, "text/html", 0},
        Case{"index", "/index.html", kIndex, "text/html", 0},
        Case{"client_route", "/vault", kIndex, "text/html", 1},
        Case{"client_route_trailing_slash", "/workspaces/", kIndex, "text/html", 1},
        Case{"html_fallback", "/about", "<p>about</p>", "text/html", 1},
        Case{"unknown_script", "/static/js/missing.0000.chunk.js", kIndex, "text/html", 1},
        Case{"script", "/static/js/main.26b0a82e.chunk.js", "console.log(1)", "text/javascript", 0},
        Case{"svg_never_sniffed", "/static/media/RiNoteFill.4468598c.svg", kSvg, "image/svg+xml", 0},
        Case{"png_by_signature", "/static/media/logo.png", kPng, "image/png", 0},
        Case{"signature_without_extension", "/static/media/no-extension", kPng, "image/png", 0},
        Case{"signature_beats_extension", "/static/media/icon.png.txt", kPng, "image/png", 0},
        Case{"css", "/static/css/app.css", "body{}", "text/css", 0},
        Case{"json", "/manifest.json", "{}", "application/json", 0},
        Case{"txt", "/robots.txt", "User-agent: *", "text/plain", 0},
        Case{"ico_by_extension", "/favicon.ico", "ICO?", "image/vnd.microsoft.icon", 0},
        Case{"percent_encoded_space", "/fonts/Inter%20Regular.ttf", std::string("\x00\x01\x00\x00\x00\x10", 6),
             "font/ttf", 0},
        Case{"percent_encoded_utf8", "/caf%C3%A9.txt", "cafe", "text/plain", 0},
        Case{"lowercase_escape", "/caf%c3%a9.txt", "cafe", "text/plain", 0},
        Case{"invalid_escape_kept", "/100%zz", kIndex, "text/html", 1},
        Case{"unknown_extension_text", "/static/data.bin", "plain text in an unknown extension",
             "application/octet-stream", 0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(AssetRequest, FallbackWarningNamesPathAndHtmlCandidateOnce) {
  const MemoryTable table = bundle();
  std::ostringstream warnings;
  answer_asset_request(table, "/vault", "talvo://localhost", warnings);
  // The leading slash is dropped from the names in the warning.
  EXPECT_EQ(warnings.str(), "vault not found; fallback to vault.html\n");
}

// Both blobs fail to decompress, and each request is answered with index.html instead of failing.
TEST(AssetRequest, CorruptBlobFallsBackToIndex) {
  MemoryTable table = bundle();
  auto broken = brotli("console.log('will be damaged')");
  // Cutting the stream in half leaves a truncated Brotli stream that cannot decode fully.
  broken.resize(broken.size() / 2);
  table.add_raw("/static/js/broken.js", broken, 30);
  std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff, 0x00, 0x13};
  table.add_raw("/static/js/garbage.js", garbage, 10);
  for (const char* path : {"/static/js/broken.js", "/static/js/garbage.js"}) {
    std::ostringstream warnings;
    auto answer = answer_asset_request(table, path, "talvo://localhost", warnings);
    ASSERT_TRUE(std::holds_alternative<AssetResponse>(answer)) << path;
    const auto& body = std::get<AssetResponse>(answer).body;
    EXPECT_EQ(std::string(body.begin(), body.end()), kIndex) << path;
  }
}

TEST(AssetRequest, WrongRecordedSizeCountsAsCorrupt) {
  MemoryTable table = bundle();
  // The blob decodes to 10 bytes but records 4, and the mismatch alone makes it fall back.
  table.add_raw("/static/js/short.js", brotli("0123456789"), 4);
  std::ostringstream warnings;
  auto answer = answer_asset_request(table, "/static/js/short.js", "talvo://localhost", warnings);
  const auto& body = std::get<AssetResponse>(answer).body;
  EXPECT_EQ(std::string(body.begin(), body.end()), kIndex);
}

TEST(AssetRequest, FailsWithoutIndex) {
  MemoryTable table;
  table.add("/static/app.js", "1");
  std::ostringstream warnings;
  auto answer = answer_asset_request(table, "/vault/", "talvo://localhost", warnings);
  ASSERT_TRUE(std::holds_alternative<AssetFailure>(answer));
  // With nothing to fall back to, the failure names the path with its slashes stripped.
  EXPECT_EQ(std::get<AssetFailure>(answer).message, "asset not found: vault");
}

TEST(AssetRequest, AllowOriginIsTheWindowOrigin) {
  const MemoryTable table = bundle();
  std::ostringstream warnings;
  auto answer = answer_asset_request(table, "/", "http://127.0.0.1:4003", warnings);
  // The first header is Access-Control-Allow-Origin, as the parameterised test fixes.
  EXPECT_EQ(std::get<AssetResponse>(answer).headers.front().second, "http://127.0.0.1:4003");
}

}  // namespace
}  // namespace talvo
