/*
 * Checks thumbnail generation directly on files in a temporary directory of each test, using
 * gdk-pixbuf both to write source pictures and to decode the results back to their dimensions. The
 * tests cover scaling to each of the three sizes, keeping PNG for a picture with transparency,
 * returning nothing for undecodable or unaccepted inputs, and the limits that reject a source by
 * byte size or declared pixel count. SetUp creates the directory and TearDown removes it with all
 * that was written there.
 */
#include "vault/thumbnails.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/random.hpp"

namespace talvo::vault {
namespace {

namespace fs = std::filesystem;

class ThumbnailsTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }

  // Saves a solid-colour picture in the gdk-pixbuf format named by `format` ("jpeg", "png"); a
  // failed save is recorded as a test failure, and the path is returned anyway.
  fs::path picture(int width, int height, bool alpha, const char* format) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    const fs::path path = dir_ / (std::string("picture.") + format);
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), format, nullptr, nullptr));
    g_object_unref(pixbuf);
    return path;
  }

  // Decodes bytes through an incremental loader; when no pixbuf comes out it returns {0, 0}, so an
  // undecodable thumbnail fails the size comparison instead of crashing.
  static std::pair<int, int> size_of(const std::string& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    std::pair<int, int> out = pixbuf ? std::pair{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)}
                                     : std::pair{0, 0};
    g_object_unref(loader);
    return out;
  }

  // The random suffix gives each test its own directory, so runs at the same time do not share
  // files.
  fs::path dir_ = fs::temp_directory_path() / ("talvo-thumbs-" + random_hex(6));
};

TEST_F(ThumbnailsTest, LargePhotoIsScaledToEachSizeKeepingItsShape) {
  const auto thumbnails = make_thumbnails(picture(3000, 2000, false, "jpeg"));
  ASSERT_EQ(thumbnails.size(), 3u);
  // Width becomes 200, 600 and 1600 and the height is rounded to nearest: 2000 × 200 / 3000 =
  // 133.3 gives 133, and 2000 × 1600 / 3000 = 1066.7 gives 1067.
  const std::pair<int, int> expected[] = {{200, 133}, {600, 400}, {1600, 1067}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(thumbnails[i].content_type, "image/jpeg");
    // Checks both the declared type and the type read back from the thumbnail's own bytes.
    EXPECT_EQ(thumbnail_content_type(thumbnails[i].bytes), "image/jpeg");
    EXPECT_EQ(size_of(thumbnails[i].bytes), expected[i]) << thumbnail_size_name(thumbnails[i].size);
  }
}

TEST_F(ThumbnailsTest, SmallPictureIsNotEnlargedAndTransparencyStaysPng) {
  const auto thumbnails = make_thumbnails(picture(120, 80, true, "png"));
  ASSERT_EQ(thumbnails.size(), 3u);
  for (const auto& t : thumbnails) {
    EXPECT_EQ(t.content_type, "image/png");
    EXPECT_EQ(thumbnail_content_type(t.bytes), "image/png");
    // Smaller than every size, so all three keep 120 × 80 instead of being enlarged.
    EXPECT_EQ(size_of(t.bytes), (std::pair{120, 80}));
  }
}

TEST_F(ThumbnailsTest, NothingForFilesThatAreNotDecodablePictures) {
  const fs::path text = dir_ / "notes.txt";
  std::ofstream(text) << "not a picture";
  EXPECT_TRUE(make_thumbnails(text).empty());

  const fs::path truncated = dir_ / "broken.jpeg";
  {
    const fs::path whole = picture(400, 300, false, "jpeg");
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Keeps only the first 40 bytes of a valid JPEG, so the start looks right but the picture
    // cannot be decoded.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 40);
  }
  EXPECT_TRUE(make_thumbnails(truncated).empty());

  // Decodable by the library but outside the formats we accept from users.
  const fs::path svg = dir_ / "drawing.svg";
  std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
  // An SVG must give no thumbnails even though gdk-pixbuf may be able to render it.
  EXPECT_TRUE(make_thumbnails(svg).empty());
  EXPECT_TRUE(make_thumbnails(dir_ / "missing.png").empty());
}

// The header of a 24-bit BMP that declares `width` × `height` and holds no pixels.
std::string bmp_header(std::int32_t width, std::int32_t height) {
  // Each field is written little-endian, `size` bytes wide, at its byte offset; the declared width
  // and height go at offsets 18 and 22, and the other values are the same for every call.
  std::string bytes(54, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, 54, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return bytes;
}

TEST_F(ThumbnailsTest, LimitsComeFromTheFileSizeAndTheDeclaredPixelsWithoutDecoding) {
  const fs::path photo = picture(400, 300, false, "jpeg");
  // The real file size leaves only the pixel check to decide; the second call claims one byte over
  // kMaxThumbnailSourceBytes for the same small photo, so size alone makes it exceed.
  EXPECT_FALSE(exceeds_thumbnail_limits(photo, fs::file_size(photo)));
  EXPECT_TRUE(exceeds_thumbnail_limits(photo, kMaxThumbnailSourceBytes + 1));

  struct Declared {
    std::int32_t width, height;
    bool exceeds;
  };
  // 10,000 × 10,000 is accepted; one more row is refused, and so is 20,000 × 6,000.
  for (const Declared d : {Declared{10'000, 10'000, false}, Declared{10'000, 10'001, true}, Declared{20'000, 6'000, true}}) {
    const fs::path header = dir_ / "declared.bmp";
    std::ofstream(header, std::ios::binary) << bmp_header(d.width, d.height);
    // 54 is the header's own length, passed as the file size so that only the declared pixels can
    // decide.
    EXPECT_EQ(exceeds_thumbnail_limits(header, 54), d.exceeds) << d.width << " x " << d.height;
    if (d.exceeds) {
      EXPECT_TRUE(make_thumbnails(header).empty());
    }
  }
  const fs::path text = dir_ / "notes.txt";
  std::ofstream(text) << "no header to read";
  // 17 is the length of the text; a file with no picture header to read is not reported as
  // exceeding.
  EXPECT_FALSE(exceeds_thumbnail_limits(text, 17));
}

TEST(ThumbnailSize, NamesRoundTripAndOthersAreRefused) {
  // Parsing accepts exactly the names the sizes produce; "LG" being refused shows the parse is
  // case-sensitive.
  for (ThumbnailSize size : kThumbnailSizes) EXPECT_EQ(parse_thumbnail_size(thumbnail_size_name(size)), size);
  EXPECT_FALSE(parse_thumbnail_size("xl"));
  EXPECT_FALSE(parse_thumbnail_size("LG"));
}

}  // namespace
}  // namespace talvo::vault
