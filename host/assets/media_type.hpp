#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace talvo {

// The media type a binary signature announces; empty when none is recognised (text included).
std::string_view sniff_media_type(std::span<const std::uint8_t> content);

// Signature first (never for ".svg", whose content is text), then the extension, then
// "application/octet-stream".
std::string_view choose_media_type(std::string_view path, std::span<const std::uint8_t> content);

}  // namespace talvo
