/*
 * Identifies PNG and JPEG pictures two ways, by their leading signature bytes and by the
 * Content-Type label, so upload_photo can require the two to agree.
 */
#include "people/photos.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace talvo::people {

std::optional<std::string_view> sniff_image_type(std::string_view bytes) {
  constexpr std::string_view png_signature("\x89PNG\r\n\x1a\n", 8);
  constexpr std::string_view jpeg_signature("\xff\xd8\xff", 3);
  if (bytes.starts_with(png_signature)) return "image/png";
  if (bytes.starts_with(jpeg_signature)) return "image/jpeg";
  return std::nullopt;
}

std::optional<std::string_view> declared_image_type(std::string_view content_type) {
  // Parameters after ';' are dropped first, then surrounding blanks, then case: "Image/JPG; q=1 "
  // becomes "image/jpg", which is read as image/jpeg.
  std::string type(content_type.substr(0, content_type.find(';')));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  // min turns the npos found in an all-blank value into erasing nothing.
  type.erase(0, std::min(type.find_first_not_of(" \t"), type.size()));
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (type == "image/png") return "image/png";
  if (type == "image/jpeg" || type == "image/jpg") return "image/jpeg";
  return std::nullopt;
}

}  // namespace talvo::people
