#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace talvo {

// The media type a binary signature announces; empty when none is recognised (text included).
std::string_view sniff_media_type(std::span<const std::uint8_t> content);

// The media type of a path's extension (case-insensitive); empty when the extension is unknown.
std::string_view media_type_for_extension(std::string_view path);

// Signature first (never for ".svg", whose content is text), then the extension, then
// "application/octet-stream".
std::string_view choose_media_type(std::string_view path, std::span<const std::uint8_t> content);

}  // namespace talvo
