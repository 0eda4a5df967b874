/*
 * Builds a minimal PNG from raw RGB bytes with zlib. Each row is prefixed with filter byte 0, all
 * rows are deflated as one stream into a single IDAT chunk, and the result is framed by the
 * signature, IHDR and IEND. put_chunk writes every chunk as a big-endian length, a four-letter
 * type, the data, and a CRC-32 over type plus data. demo_profile_photo_png draws a 128 x 128
 * picture into an RGB buffer and passes it through encode_png.
 */
#include "seed/demo_photo.hpp"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace talvo::seed {
namespace {

// Writes the most significant byte first, so 128 becomes 00 00 00 80.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so the two are joined once and used
  // for both output and checksum.
  const std::string tagged = std::string(type, 4) + data;
  png += tagged;
  put_u32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(tagged.data()), static_cast<uInt>(tagged.size()))));
}

}  // namespace

std::string encode_png(int width, int height, const std::string& rgb) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // Widening to size_t before multiplying avoids int overflow. A 3 x 2 picture must supply exactly
  // 18 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != row * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("encode_png: the pixel data does not match the size");
  }
  std::string raw;  // each row prefixed by filter type 0
  // For 3 x 2 this is (9 + 1) * 2 = 20 bytes.
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(rgb, static_cast<std::size_t>(y) * row, row);
  }
  // compressBound gives the largest possible output. compress2 writes the real length back into
  // packed_size, which then trims the buffer.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("encode_png: compression failed");
  }
  packed.resize(packed_size);

  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

std::string demo_profile_photo_png() {
  constexpr int size = 128;
  std::string rgb(static_cast<std::size_t>(size) * size * 3, '\0');
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The head is a circle of radius 24 centred at (64, 50). The shoulders are an ellipse
      // centred on the bottom edge at (64, 128), with its x distance divided by 1.6, so radius 44
      // spans 70.4 pixels either side and reaches up to y = 84.
      const double head = std::hypot(x - 64.0, y - 50.0);
      const double shoulders = std::hypot((x - 64.0) / 1.6, y - 128.0);
      unsigned char r = 38, g = 146, b = 150;  // teal backdrop, lighter towards the top
      // The factor is 1.35 on the top row and falls to about 1.003 at y = 127. Green on the top
      // row is 146 * 1.35 = 197.1, truncated to 197, and min keeps every channel at most 255.
      const double light = 1.0 + 0.35 * (1.0 - y / static_cast<double>(size));
      r = static_cast<unsigned char>(std::min(255.0, r * light));
      g = static_cast<unsigned char>(std::min(255.0, g * light));
      b = static_cast<unsigned char>(std::min(255.0, b * light));
      // Figure pixels overwrite the shaded backdrop with one flat colour.
      if (head < 24 || shoulders < 44) r = 244, g = 226, b = 206;
      // The offset is (y * 128 + x) * 3: three bytes per pixel, row by row, the layout encode_png
      // expects.
      char* p = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
      p[0] = static_cast<char>(r), p[1] = static_cast<char>(g), p[2] = static_cast<char>(b);
    }
  }
  return encode_png(size, size, rgb);
}

}  // namespace talvo::seed
