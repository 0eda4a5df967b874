#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace talvo {

// How many leading bytes of a file the signatures look at (enough for an ISO media file's brands,
// a font's first table record and an OpenDocument's own media type).
inline constexpr std::size_t kSniffBytes = 128;

// What a file's leading bytes say it is.
struct Signature {
  std::string_view media_type;  // empty when nothing is recognised (text included)
  // A weak signature (a generic container such as ZIP or a plain MP4 brand, or one of two or four
  // bytes) gives way to a known extension: "sheet.xlsx" is a spreadsheet, not just a ZIP archive.
  bool weak = false;
};

Signature sniff_signature(std::span<const std::uint8_t> content);

// The media type of one of the extensions below (lower case, without the dot); empty when unknown.
std::string_view media_type_of_extension(std::string_view lower_case_extension);

// A strong signature first (never for ".svg", whose content is text), then the extension, then a weak
// signature, then "application/octet-stream". `content` needs only its first kSniffBytes.
std::string_view choose_media_type(std::string_view path, std::span<const std::uint8_t> content);

}  // namespace talvo
