/*
 * Checks encode_png by parsing its output independently. decoded_rows verifies the signature,
 * walks every chunk checking its CRC, reads width and height from IHDR, joins the IDAT data and
 * inflates it to exactly (width * 3 + 1) * height bytes. The tests compare those rows, filter
 * bytes included, with the input. They also check that mismatched sizes throw and that the demo
 * photo decodes at 128 x 128.
 */
#include "seed/demo_photo.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>

namespace talvo::seed {
namespace {

std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The inverse of put_u32. The unsigned char cast keeps bytes above 0x7f from sign-extending.
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Walks the chunks checking every CRC, and inflates the picture data back.
std::string decoded_rows(const std::string& png, std::uint32_t* width, std::uint32_t* height) {
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string idat;
  std::size_t at = 8;
  std::string last;
  // 12 bytes is the smallest chunk: length, type and CRC with no data, as in IEND.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = read_u32(png, at);
    // Type plus data are the bytes the CRC covers. The CRC itself sits right after them, at at + 8
    // + length.
    const std::string tagged = png.substr(at + 4, 4 + length);
    EXPECT_EQ(read_u32(png, at + 8 + length),
              crc32(0, reinterpret_cast<const Bytef*>(tagged.data()), static_cast<uInt>(tagged.size())))
        << tagged.substr(0, 4);
    last = tagged.substr(0, 4);
    if (last == "IHDR") *width = read_u32(tagged, 4), *height = read_u32(tagged, 8);
    if (last == "IDAT") idat += tagged.substr(4);
    at += 12 + length;
  }
  // The walk must end exactly at the last byte, and the last chunk must be IEND.
  EXPECT_EQ(at, png.size());
  EXPECT_EQ(last, "IEND");
  // The size comes from IHDR. For 3 x 2 it is (9 + 1) * 2 = 20 bytes.
  std::string raw(static_cast<std::size_t>(*width * 3 + 1) * *height, '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                       static_cast<uLong>(idat.size())),
            Z_OK);
  // uncompress writes the real length back. Equality shows the stream holds exactly the expected
  // rows, no more and no fewer.
  EXPECT_EQ(size, raw.size());
  return raw;
}

TEST(EncodePng, RoundTripsThePixels) {
  const std::string rgb = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12";  // 3 x 2
  std::uint32_t width = 0, height = 0;
  const std::string rows = decoded_rows(encode_png(3, 2, rgb), &width, &height);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  // Each row starts with filter byte 0, followed by its 9 pixel bytes.
  EXPECT_EQ(rows, std::string("\0", 1) + rgb.substr(0, 9) + std::string("\0", 1) + rgb.substr(9));
}

TEST(EncodePng, RefusesPixelsThatDoNotMatchTheSize) {
  // 2 x 2 needs 12 bytes, not 3. The second call fails on the zero width even though its data is
  // empty.
  EXPECT_THROW(encode_png(2, 2, "abc"), std::invalid_argument);
  EXPECT_THROW(encode_png(0, 1, ""), std::invalid_argument);
}

TEST(DemoProfilePhoto, IsA128SquarePng) {
  std::uint32_t width = 0, height = 0;
  decoded_rows(demo_profile_photo_png(), &width, &height);
  EXPECT_EQ(width, 128u);
  EXPECT_EQ(height, 128u);
}

}  // namespace
}  // namespace talvo::seed
