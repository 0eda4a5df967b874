#include "assets/media_type.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "util/ascii.hpp"

namespace talvo {
namespace {

bool starts_with(std::span<const std::uint8_t> content, std::size_t offset, std::string_view magic) {
  if (content.size() < offset + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), content.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
}

struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view media_type;
};

using namespace std::string_view_literals;

constexpr std::array kSignatures{
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"sv},
    Signature{0, "GIF87a"sv, "image/gif"sv},
    Signature{0, "GIF89a"sv, "image/gif"sv},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"sv},
    Signature{0, "true"sv, "font/ttf"sv},
    Signature{0, "OTTO"sv, "font/otf"sv},
    Signature{0, "wOFF"sv, "font/woff"sv},
    Signature{0, "wOF2"sv, "font/woff2"sv},
    Signature{0, "ID3"sv, "audio/mpeg"sv},
    Signature{0, "\xFF\xFB"sv, "audio/mpeg"sv},
    Signature{0, "\xFF\xF3"sv, "audio/mpeg"sv},
    Signature{0, "\xFF\xF2"sv, "audio/mpeg"sv},
    Signature{0, "OggS"sv, "audio/ogg"sv},
    Signature{0, "fLaC"sv, "audio/flac"sv},
    Signature{0, "%PDF-"sv, "application/pdf"sv},
    Signature{0, "\x00" "asm"sv, "application/wasm"sv},
    Signature{0, "PK\x03\x04"sv, "application/zip"sv},
    Signature{0, "\x1F\x8B"sv, "application/gzip"sv},
    Signature{0, "\x1A\x45\xDF\xA3"sv, "video/webm"sv},
    Signature{4, "ftyp"sv, "video/mp4"sv},
};

struct Extension {
  std::string_view extension;
  std::string_view media_type;
};

constexpr std::array kExtensions{
    Extension{"css"sv, "text/css"sv},
    Extension{"html"sv, "text/html"sv},
    Extension{"ico"sv, "image/vnd.microsoft.icon"sv},
    Extension{"js"sv, "text/javascript"sv},
    Extension{"json"sv, "application/json"sv},
    Extension{"svg"sv, "image/svg+xml"sv},
    Extension{"txt"sv, "text/plain"sv},
    // Beyond what the bundle uses, so that a missing signature still gets a sensible type.
    Extension{"htm"sv, "text/html"sv},
    Extension{"mjs"sv, "text/javascript"sv},
    Extension{"map"sv, "application/json"sv},
    Extension{"webmanifest"sv, "application/manifest+json"sv},
    Extension{"png"sv, "image/png"sv},
    Extension{"jpg"sv, "image/jpeg"sv},
    Extension{"jpeg"sv, "image/jpeg"sv},
    Extension{"gif"sv, "image/gif"sv},
    Extension{"webp"sv, "image/webp"sv},
    Extension{"ttf"sv, "font/ttf"sv},
    Extension{"otf"sv, "font/otf"sv},
    Extension{"woff"sv, "font/woff"sv},
    Extension{"woff2"sv, "font/woff2"sv},
    Extension{"mp3"sv, "audio/mpeg"sv},
    Extension{"wav"sv, "audio/wav"sv},
    Extension{"mp4"sv, "video/mp4"sv},
    Extension{"webm"sv, "video/webm"sv},
    Extension{"pdf"sv, "application/pdf"sv},
    Extension{"wasm"sv, "application/wasm"sv},
    Extension{"csv"sv, "text/csv"sv},
    Extension{"xml"sv, "application/xml"sv},
};

std::string lower_extension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  return ascii_lower(name.substr(dot + 1));
}

std::string_view type_of_extension(std::string_view lower_case_extension) {
  for (const auto& entry : kExtensions) {
    if (entry.extension == lower_case_extension) return entry.media_type;
  }
  return {};
}

}  // namespace

std::string_view sniff_media_type(std::span<const std::uint8_t> content) {
  for (const auto& signature : kSignatures) {
    if (starts_with(content, signature.offset, signature.magic)) return signature.media_type;
  }
  if (starts_with(content, 0, "RIFF") && content.size() >= 12) {
    if (starts_with(content, 8, "WEBP")) return "image/webp";
    if (starts_with(content, 8, "WAVE")) return "audio/wav";
  }
  return {};
}

std::string_view choose_media_type(std::string_view path, std::span<const std::uint8_t> content) {
  const std::string extension = lower_extension(path);
  if (extension != "svg") {
    if (auto sniffed = sniff_media_type(content); !sniffed.empty()) return sniffed;
  }
  if (auto by_extension = type_of_extension(extension); !by_extension.empty()) return by_extension;
  return "application/octet-stream";
}

}  // namespace talvo
