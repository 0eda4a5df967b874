#pragma once
// Profile photos: which pictures are accepted, told by their bytes rather than by the label.
#include <cstddef>
#include <optional>
#include <string_view>

namespace talvo::people {

inline constexpr std::size_t kMaxPhotoBytes = std::size_t{10} << 20;  // 10 MiB, as the client checks

// "image/png" or "image/jpeg" when the bytes start with that format's signature.
[[nodiscard]] std::optional<std::string_view> sniff_image_type(std::string_view bytes);

// The media type of a Content-Type header without parameters, lower case, when it names PNG or
// JPEG ("image/jpg" is read as JPEG); nullopt otherwise.
[[nodiscard]] std::optional<std::string_view> declared_image_type(std::string_view content_type);

}  // namespace talvo::people
