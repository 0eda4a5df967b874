#include "assets/media_type.hpp"

#include <gtest/gtest.h>

namespace talvo {
namespace {

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(MediaType, SignaturesOfTheBundleKinds) {
  using namespace std::string_view_literals;
  EXPECT_EQ(sniff_media_type(bytes("\x89PNG\r\n\x1a\n...."sv)), "image/png");
  EXPECT_EQ(sniff_media_type(bytes("\x00\x01\x00\x00\x00\x12"sv)), "font/ttf");
  EXPECT_EQ(sniff_media_type(bytes("ID3\x04\x00"sv)), "audio/mpeg");
  EXPECT_EQ(sniff_media_type(bytes("\xFF\xFB\x90\x64"sv)), "audio/mpeg");
  EXPECT_EQ(sniff_media_type(bytes("RIFF\x10\x00\x00\x00WEBPVP8 "sv)), "image/webp");
  EXPECT_EQ(sniff_media_type(bytes("\x00\x00\x00\x18" "ftypmp42"sv)), "video/mp4");
  EXPECT_EQ(sniff_media_type(bytes("wOF2...."sv)), "font/woff2");
  EXPECT_EQ(sniff_media_type(bytes("function(){}"sv)), "");
  EXPECT_EQ(sniff_media_type(bytes(""sv)), "");
  EXPECT_EQ(sniff_media_type(bytes("\x89PN"sv)), "");  // too short to tell
}

TEST(MediaType, SvgIsNeverSniffedAndExtensionsIgnoreCase) {
  using namespace std::string_view_literals;
  EXPECT_EQ(choose_media_type("a/b.svg", bytes("\x89PNG\r\n\x1a\n"sv)), "image/svg+xml");
  EXPECT_EQ(choose_media_type("A.SVG", bytes("<svg/>"sv)), "image/svg+xml");
  EXPECT_EQ(choose_media_type("App.JS", bytes("x"sv)), "text/javascript");
  EXPECT_EQ(choose_media_type("dir.v2/file", bytes("x"sv)), "application/octet-stream");
  EXPECT_EQ(choose_media_type("noext", bytes("x"sv)), "application/octet-stream");
}

}  // namespace
}  // namespace talvo
