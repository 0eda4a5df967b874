#pragma once
// Thumbnails of pictures: scaled copies made once when a file is processed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::vault {

enum class ThumbnailSize { Small, Medium, Large };

inline constexpr ThumbnailSize kThumbnailSizes[] = {ThumbnailSize::Small, ThumbnailSize::Medium,
                                                    ThumbnailSize::Large};

// "sm", "md" or "lg".
[[nodiscard]] std::optional<ThumbnailSize> parse_thumbnail_size(std::string_view text);
[[nodiscard]] std::string_view thumbnail_size_name(ThumbnailSize size);
// The longest edge of a thumbnail of this size, in pixels.
[[nodiscard]] int thumbnail_edge(ThumbnailSize size);

// Pictures beyond these get no thumbnail at all: neither a scaled copy (decoding one costs
// hundreds of megabytes) nor the original in its place (the web view would have to decode it).
inline constexpr std::uint64_t kMaxThumbnailSourceBytes = std::uint64_t{64} << 20;
inline constexpr std::int64_t kMaxThumbnailSourcePixels = 100'000'000;

// True for a file of more than kMaxThumbnailSourceBytes, or whose header declares more than
// kMaxThumbnailSourcePixels (read without decoding; a header we cannot read declares nothing).
[[nodiscard]] bool exceeds_thumbnail_limits(const std::filesystem::path& picture, std::uint64_t size);

// A picture type that the web view shows as it is (the thumbnail when no scaled copy exists).
[[nodiscard]] bool is_displayable_picture(std::string_view content_type);

struct EncodedPicture {
  ThumbnailSize size;
  std::string bytes;         // JPEG, or PNG when the picture has transparency
  std::string content_type;  // "image/jpeg" or "image/png"
  int width = 0;
  int height = 0;
};

// One scaled copy per size (never larger than the original), or nothing when the file is not a
// picture in a format we decode (JPEG, PNG, GIF, BMP, TIFF), is damaged, or has more than
// kMaxThumbnailSourcePixels.
[[nodiscard]] std::vector<EncodedPicture> make_thumbnails(const std::filesystem::path& picture);

// The media type of encoded thumbnail bytes.
[[nodiscard]] std::string_view thumbnail_content_type(std::string_view bytes);

}  // namespace talvo::vault
