/*
 * Turns a picture file into JPEG or PNG thumbnails at three fixed edge lengths with gdk-pixbuf,
 * and maps each size to its name and edge. make_thumbnails reads only the header first, to turn
 * away unlisted formats, empty dimensions and oversized pictures. It then decodes once, no larger
 * than the Large edge, and applies the embedded orientation. That one upright image is scaled to
 * each size in kThumbnailSizes order and encoded. Any failure along the way returns an empty
 * vector, never a partial set.
 */
#include "vault/thumbnails.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <memory>

namespace talvo::vault {
namespace {

// The gdk-pixbuf format names make_thumbnails accepts; a header naming any other format gets no
// thumbnails.
constexpr std::array<std::string_view, 5> kDecodedFormats = {"jpeg", "png", "gif", "bmp", "tiff"};

// Deleters that let unique_ptr release pixbufs and GErrors on every early return.
struct Unref {
  void operator()(GdkPixbuf* pixbuf) const noexcept { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

struct ErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};

// Encodes as PNG when png is set, otherwise as JPEG at quality 85. The GError is owned before ok
// is checked, so it is freed on both paths. The library's buffer is copied into the string and
// then released with g_free.
std::optional<std::string> encode(GdkPixbuf* pixbuf, bool png) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* raw_error = nullptr;
  const gboolean ok = png ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &raw_error, nullptr)
                          : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", &raw_error, "quality", "85",
                                                      nullptr);
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (!ok) return std::nullopt;
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

// Fits width × height inside an edge × edge box, keeping the aspect ratio and at least 1 pixel.
std::pair<int, int> fit(int width, int height, int edge) {
  // A picture already inside the box is returned unchanged, so thumbnails are never enlarged.
  if (width <= edge && height <= edge) return {width, height};
  // For example, 1600×1200 into a 600 edge gives a scale of 0.375 and 600×450. 3000×2 into 200
  // gives a height of 0.13, which rounds to 0 and is raised to 1.
  const double scale = static_cast<double>(edge) / std::max(width, height);
  return {std::max(1, static_cast<int>(width * scale + 0.5)), std::max(1, static_cast<int>(height * scale + 0.5))};
}

}  // namespace

// A linear search over the three sizes that compares their names, so any text except an exact
// "sm", "md" or "lg" gives nullopt.
std::optional<ThumbnailSize> parse_thumbnail_size(std::string_view text) {
  for (ThumbnailSize size : kThumbnailSizes) {
    if (thumbnail_size_name(size) == text) return size;
  }
  return std::nullopt;
}

std::string_view thumbnail_size_name(ThumbnailSize size) {
  switch (size) {
    case ThumbnailSize::Small:
      return "sm";
    case ThumbnailSize::Medium:
      return "md";
    case ThumbnailSize::Large:
      return "lg";
  }
  // Reached only for a value outside the enumerators, which falls back to the largest size.
  return "lg";
}

int thumbnail_edge(ThumbnailSize size) {
  switch (size) {
    case ThumbnailSize::Small:
      return 200;
    case ThumbnailSize::Medium:
      return 600;
    case ThumbnailSize::Large:
      return 1600;
  }
  return 1600;
}

bool exceeds_thumbnail_limits(const std::filesystem::path& picture, std::uint64_t size) {
  // The byte limit is checked first, so an oversized file never has its header read.
  if (size > kMaxThumbnailSourceBytes) return true;
  int width = 0;
  int height = 0;
  // An unreadable header counts as within the limits here; make_thumbnails then turns such a file
  // away on its own.
  if (!gdk_pixbuf_get_file_info(picture.c_str(), &width, &height)) return false;
  // The product is taken in 64 bits because, for example, 50000×50000 overflows int.
  return static_cast<std::int64_t>(width) * height > kMaxThumbnailSourcePixels;
}

bool is_displayable_picture(std::string_view content_type) {
  static constexpr std::array<std::string_view, 7> kTypes = {"image/jpeg", "image/jpg", "image/png", "image/gif",
                                                             "image/webp", "image/bmp", "image/avif"};
  // An exact, case-sensitive match. WebP and AVIF count as displayable even though make_thumbnails
  // does not decode them.
  return std::find(kTypes.begin(), kTypes.end(), content_type) != kTypes.end();
}

std::vector<EncodedPicture> make_thumbnails(const std::filesystem::path& picture) {
  int width = 0;
  int height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(picture.c_str(), &width, &height);
  if (!format || width <= 0 || height <= 0) return {};
  gchar* format_name = gdk_pixbuf_format_get_name(format);
  const std::string name = format_name ? format_name : "";
  g_free(format_name);
  // Only the common raster formats: the other loaders (icons, SVG, cursors) are not worth the
  // exposure to hostile files.
  if (std::find(kDecodedFormats.begin(), kDecodedFormats.end(), name) == kDecodedFormats.end()) return {};
  // The pixel limit is checked again here, so it holds even for a caller that skipped
  // exceeds_thumbnail_limits.
  if (static_cast<std::int64_t>(width) * height > kMaxThumbnailSourcePixels) return {};

  // Decoding straight to the largest size lets JPEG skip most of the work on big photos.
  const int largest = thumbnail_edge(ThumbnailSize::Large);
  GError* raw_error = nullptr;
  // Both bounds are capped at the Large edge and the aspect ratio is kept, so neither side exceeds
  // 1600 and a small picture is not scaled up.
  Pixbuf decoded(gdk_pixbuf_new_from_file_at_scale(picture.c_str(), std::min(width, largest),
                                                   std::min(height, largest), TRUE, &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (!decoded) return {};
  // Returns a new pixbuf, held separately so that both it and decoded are released.
  Pixbuf upright(gdk_pixbuf_apply_embedded_orientation(decoded.get()));
  if (!upright) return {};
  // An alpha channel makes every size PNG, so transparency survives; opaque pictures become JPEG.
  const bool png = gdk_pixbuf_get_has_alpha(upright.get());

  std::vector<EncodedPicture> out;
  for (ThumbnailSize size : kThumbnailSizes) {
    // Each size is scaled from the upright decoded image, not from the previous size.
    const auto [w, h] = fit(gdk_pixbuf_get_width(upright.get()), gdk_pixbuf_get_height(upright.get()),
                            thumbnail_edge(size));
    Pixbuf scaled(gdk_pixbuf_scale_simple(upright.get(), w, h, GDK_INTERP_BILINEAR));
    // One failed scale or encode discards all the sizes already made.
    if (!scaled) return {};
    auto bytes = encode(scaled.get(), png);
    if (!bytes) return {};
    out.push_back({size, std::move(*bytes), png ? "image/png" : "image/jpeg", w, h});
  }
  return out;
}

std::string_view thumbnail_content_type(std::string_view bytes) {
  constexpr std::string_view png_signature = "\x89PNG";
  // Only the first four bytes are compared. Any other input, including empty or shorter bytes, is
  // reported as JPEG.
  return bytes.substr(0, png_signature.size()) == png_signature ? "image/png" : "image/jpeg";
}

}  // namespace talvo::vault
