/*
 * Picks the media type of a served asset from its leading bytes and its file extension.
 * sniff_signature tries fonts, ISO media, RIFF, Ogg and EBML containers, then a table of fixed
 * signatures, and finally MPEG audio frame headers. It returns a Signature that may be weak.
 * choose_media_type combines that result with a lookup of the lower-cased extension. A strong
 * signature wins, then a known extension, then a weak signature, and application/octet-stream
 * comes last. Each table is a constexpr array scanned in order, so the first matching entry
 * decides.
 */
#include "assets/media_type.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "util/ascii.hpp"

namespace talvo {
namespace {

using namespace std::string_view_literals;
using Bytes = std::span<const std::uint8_t>;

// Returns false when content is shorter than offset plus the signature, so callers may probe any
// offset without checking the size first. Bytes are compared one by one, so zero bytes inside a
// signature count.
bool has_at(Bytes content, std::size_t offset, std::string_view magic) {
  if (content.size() < offset + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), content.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
}

// Searches all of content; when reached through choose_media_type, that is at most kSniffBytes.
bool contains(Bytes content, std::string_view needle) {
  const auto found = std::search(content.begin(), content.end(), needle.begin(), needle.end(),
                                 [](std::uint8_t c, char n) { return c == static_cast<std::uint8_t>(n); });
  return found != content.end();
}

// Reads big-endian with no bounds check, so callers must already have made sure offset + 1 lies
// inside content.
std::uint32_t be16(Bytes content, std::size_t offset) {
  return static_cast<std::uint32_t>(content[offset]) << 8 | content[offset + 1];
}

// Has the same precondition for four bytes. For example, bytes 00 01 00 00 read as 0x10000.
std::uint32_t be32(Bytes content, std::size_t offset) { return be16(content, offset) << 16 | be16(content, offset + 2); }

// `weak` marks a signature that a known extension overrides.
struct Magic {
  std::string_view bytes;
  std::string_view media_type;
  bool weak = false;
};

// Signatures at offset 0 that need nothing beyond their bytes.
constexpr std::array kMagics{
    Magic{"\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Magic{"\xFF\xD8\xFF"sv, "image/jpeg"sv},
    Magic{"GIF87a"sv, "image/gif"sv},
    Magic{"GIF89a"sv, "image/gif"sv},
    Magic{"II*\0"sv, "image/tiff"sv},
    Magic{"MM\0*"sv, "image/tiff"sv},
    Magic{"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv, true},
    Magic{"BM"sv, "image/bmp"sv, true},
    Magic{"ID3"sv, "audio/mpeg"sv},
    Magic{"fLaC"sv, "audio/flac"sv},
    Magic{"%PDF-"sv, "application/pdf"sv},
    Magic{"{\\rtf"sv, "application/rtf"sv},
    Magic{"\x00" "asm"sv, "application/wasm"sv},
    Magic{"\x1F\x8B"sv, "application/gzip"sv, true},
    // Containers: what is inside is for the extension to tell (.docx, .xlsx, .odt, .doc, ...).
    Magic{"PK\x03\x04"sv, "application/zip"sv, true},
    Magic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage"sv, true},
};

// TrueType/OpenType: a four-byte tag alone is too easy to meet in text ("true,false" starts a CSV),
// so the table directory must add up: its binary-search fields follow from numTables, and the first
// table's tag is printable.
bool is_table_directory(Bytes content) {
  // The 16 bytes hold the 12-byte header plus the first table record's tag.
  if (content.size() < 16) return false;
  const std::uint32_t tables = be16(content, 4);
  // Zero tables, or more than 64, is taken as not a font.
  if (tables == 0 || tables > 64) return false;
  // The binary-search fields follow from numTables. Example: for 10 tables, bit_width is 4, so
  // selector is 3, search_range is 16 << 3 = 128, and the field at 10 must be 10 * 16 - 128 = 32.
  const std::uint32_t selector = static_cast<std::uint32_t>(std::bit_width(tables) - 1);
  const std::uint32_t search_range = 16u << selector;
  if (be16(content, 6) != search_range || be16(content, 8) != selector ||
      be16(content, 10) != tables * 16 - search_range) {
    return false;
  }
  // Bytes 12 to 15 are the first table's tag, and each of them must be printable ASCII.
  return std::all_of(content.begin() + 12, content.begin() + 16, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// A WOFF or WOFF2 header carries the wrapped font's flavour at offset 4. Only the three starts
// that a bare TrueType or OpenType font may have are accepted.
bool is_font_flavour(Bytes content, std::size_t offset) {
  return has_at(content, offset, "\x00\x01\x00\x00"sv) || has_at(content, offset, "true") ||
         has_at(content, offset, "OTTO");
}

std::string_view font_type(Bytes content) {
  if (has_at(content, 0, "OTTO") && is_table_directory(content)) return "font/otf";
  if ((has_at(content, 0, "\x00\x01\x00\x00"sv) || has_at(content, 0, "true")) && is_table_directory(content)) {
    return "font/ttf";
  }
  // A collection is accepted on its tag plus one of the two listed values at offset 4, without the
  // table-directory check.
  if (has_at(content, 0, "ttcf") && content.size() >= 12 && (be32(content, 4) == 0x10000 || be32(content, 4) == 0x20000)) {
    return "font/collection";
  }
  if (has_at(content, 0, "wOFF") && is_font_flavour(content, 4)) return "font/woff";
  if (has_at(content, 0, "wOF2") && is_font_flavour(content, 4)) return "font/woff2";
  return {};
}

struct Brand {
  std::string_view brand;
  std::string_view media_type;
};

// Brands that name what the ISO media file holds.
constexpr std::array kSpecificBrands{
    Brand{"heic"sv, "image/heic"sv}, Brand{"heix"sv, "image/heic"sv}, Brand{"heim"sv, "image/heic"sv},
    Brand{"heis"sv, "image/heic"sv}, Brand{"hevc"sv, "image/heic-sequence"sv}, Brand{"hevx"sv, "image/heic-sequence"sv},
    Brand{"avif"sv, "image/avif"sv}, Brand{"avis"sv, "image/avif"sv},
    Brand{"M4A "sv, "audio/mp4"sv},  Brand{"M4B "sv, "audio/mp4"sv},  Brand{"M4P "sv, "audio/mp4"sv},
    Brand{"F4A "sv, "audio/mp4"sv},  Brand{"M4V "sv, "video/mp4"sv},  Brand{"M4VH"sv, "video/mp4"sv},
    Brand{"qt  "sv, "video/quicktime"sv},
    Brand{"3gp4"sv, "video/3gpp"sv}, Brand{"3gp5"sv, "video/3gpp"sv}, Brand{"3gp6"sv, "video/3gpp"sv},
    Brand{"3gp7"sv, "video/3gpp"sv}, Brand{"3gs7"sv, "video/3gpp"sv}, Brand{"3ge6"sv, "video/3gpp"sv},
    Brand{"3ge7"sv, "video/3gpp"sv}, Brand{"3gg6"sv, "video/3gpp"sv}, Brand{"3g2a"sv, "video/3gpp2"sv},
    Brand{"3g2b"sv, "video/3gpp2"sv}, Brand{"3g2c"sv, "video/3gpp2"sv},
};

std::string_view specific_brand(Bytes content, std::size_t offset) {
  for (const auto& entry : kSpecificBrands) {
    if (has_at(content, offset, entry.brand)) return entry.media_type;
  }
  return {};
}

// ISO base media ("....ftyp"): the major brand decides; a generic one (isom, mp42, mif1, ...) lets
// the compatible brands decide, and failing those it is a plain MP4 (or HEIF still image).
Signature iso_media_type(Bytes content) {
  // Bytes 8 to 11 hold the major brand. The first box's size at offset 0, capped at the bytes
  // given, bounds the scan of four-byte brands from offset 16. Example: a box size of 28 checks
  // offsets 16, 20 and 24.
  if (auto major = specific_brand(content, 8); !major.empty()) return {major};
  const std::size_t box_end = std::min<std::size_t>(be32(content, 0), content.size());
  for (std::size_t offset = 16; offset + 4 <= box_end; offset += 4) {
    if (auto compatible = specific_brand(content, offset); !compatible.empty()) return {compatible};
  }
  // Reached only when no specific brand was found, so a generic major brand such as mif1 decides
  // here.
  if (has_at(content, 8, "mif1")) return {"image/heif"};
  if (has_at(content, 8, "msf1")) return {"image/heif-sequence"};
  // The weak result lets an extension such as .m4a or .mov decide instead.
  return {"video/mp4", true};
}

// An MPEG audio frame header (layer I-III, any version), or an ADTS AAC one.
Signature mpeg_audio_type(Bytes content) {
  // A header needs 0xFF followed by a byte whose top three bits are all set. The version and layer
  // fields are then read from the bits of byte 1.
  if (content.size() < 4 || content[0] != 0xFF || (content[1] & 0xE0) != 0xE0) return {};
  const unsigned version = (content[1] >> 3) & 3;
  const unsigned layer = (content[1] >> 1) & 3;
  // Layer 0 is taken as ADTS. It is accepted only with a version field of 2 or 3 and a four-bit
  // field in byte 2 below 13.
  if (layer == 0) return version >= 2 && ((content[2] >> 2) & 0xF) < 13 ? Signature{"audio/aac", true} : Signature{};
  if (version == 1 || (content[2] >> 4) == 0xF || ((content[2] >> 2) & 3) == 3) return {};
  // Both audio results are weak, so a known extension overrides them.
  return {"audio/mpeg", true};
}

struct Extension {
  std::string_view extension;
  std::string_view media_type;
};

// Keys are compared exactly against an extension that is already lower-cased, so entries must stay
// in lower case without the dot.
constexpr std::array kExtensions{
    // What the bundle uses.
    Extension{"css"sv, "text/css"sv},
    Extension{"html"sv, "text/html"sv},
    Extension{"ico"sv, "image/vnd.microsoft.icon"sv},
    Extension{"js"sv, "text/javascript"sv},
    Extension{"json"sv, "application/json"sv},
    Extension{"svg"sv, "image/svg+xml"sv},
    Extension{"txt"sv, "text/plain"sv},
    // Web files.
    Extension{"htm"sv, "text/html"sv},
    Extension{"mjs"sv, "text/javascript"sv},
    Extension{"map"sv, "application/json"sv},
    Extension{"webmanifest"sv, "application/manifest+json"sv},
    Extension{"wasm"sv, "application/wasm"sv},
    Extension{"xml"sv, "application/xml"sv},
    Extension{"ttf"sv, "font/ttf"sv},
    Extension{"otf"sv, "font/otf"sv},
    Extension{"ttc"sv, "font/collection"sv},
    Extension{"woff"sv, "font/woff"sv},
    Extension{"woff2"sv, "font/woff2"sv},
    // Pictures.
    Extension{"png"sv, "image/png"sv},
    Extension{"jpg"sv, "image/jpeg"sv},
    Extension{"jpeg"sv, "image/jpeg"sv},
    Extension{"gif"sv, "image/gif"sv},
    Extension{"webp"sv, "image/webp"sv},
    Extension{"bmp"sv, "image/bmp"sv},
    Extension{"tif"sv, "image/tiff"sv},
    Extension{"tiff"sv, "image/tiff"sv},
    Extension{"heic"sv, "image/heic"sv},
    Extension{"heif"sv, "image/heif"sv},
    Extension{"avif"sv, "image/avif"sv},
    // Sound and film.
    Extension{"mp3"sv, "audio/mpeg"sv},
    Extension{"m4a"sv, "audio/mp4"sv},
    Extension{"aac"sv, "audio/aac"sv},
    Extension{"wav"sv, "audio/wav"sv},
    Extension{"flac"sv, "audio/flac"sv},
    Extension{"ogg"sv, "audio/ogg"sv},
    Extension{"oga"sv, "audio/ogg"sv},
    Extension{"opus"sv, "audio/ogg"sv},
    Extension{"mp4"sv, "video/mp4"sv},
    Extension{"m4v"sv, "video/mp4"sv},
    Extension{"mov"sv, "video/quicktime"sv},
    Extension{"3gp"sv, "video/3gpp"sv},
    Extension{"3g2"sv, "video/3gpp2"sv},
    Extension{"webm"sv, "video/webm"sv},
    Extension{"mkv"sv, "video/x-matroska"sv},
    Extension{"ogv"sv, "video/ogg"sv},
    Extension{"avi"sv, "video/x-msvideo"sv},
    // Documents and archives.
    Extension{"pdf"sv, "application/pdf"sv},
    Extension{"rtf"sv, "application/rtf"sv},
    Extension{"csv"sv, "text/csv"sv},
    Extension{"md"sv, "text/markdown"sv},
    Extension{"doc"sv, "application/msword"sv},
    Extension{"xls"sv, "application/vnd.ms-excel"sv},
    Extension{"ppt"sv, "application/vnd.ms-powerpoint"sv},
    Extension{"docx"sv, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"sv},
    Extension{"xlsx"sv, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"sv},
    Extension{"pptx"sv, "application/vnd.openxmlformats-officedocument.presentationml.presentation"sv},
    Extension{"odt"sv, "application/vnd.oasis.opendocument.text"sv},
    Extension{"ods"sv, "application/vnd.oasis.opendocument.spreadsheet"sv},
    Extension{"odp"sv, "application/vnd.oasis.opendocument.presentation"sv},
    Extension{"zip"sv, "application/zip"sv},
    Extension{"gz"sv, "application/gzip"sv},
};

// Takes the text after the last dot of the last path segment, in lower case. Examples:
// "a.b/Song.MP3" gives "mp3", "dir.v2/readme" gives "", and ".hidden" gives "hidden".
std::string lower_extension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  return ascii_lower(name.substr(dot + 1));
}

}  // namespace

// RIFF and EBML files whose inner type is unknown return an empty Signature instead of going on to
// the fixed table.
Signature sniff_signature(Bytes content) {
  if (auto font = font_type(content); !font.empty()) return {font};
  // The size check covers the four-byte read at offset 0 and the major brand that iso_media_type
  // reads.
  if (has_at(content, 4, "ftyp") && content.size() >= 12) return iso_media_type(content);
  if (has_at(content, 0, "RIFF") && content.size() >= 12) {
    if (has_at(content, 8, "WEBP")) return {"image/webp"};
    if (has_at(content, 8, "WAVE")) return {"audio/wav"};
    if (has_at(content, 8, "AVI ")) return {"video/x-msvideo"};
    return {};
  }
  // An Ogg stream counts as video only when a Theora header appears within the bytes given;
  // otherwise it is audio.
  if (has_at(content, 0, "OggS")) return {contains(content, "\x80theora"sv) ? "video/ogg" : "audio/ogg"};
  if (has_at(content, 0, "\x1A\x45\xDF\xA3"sv)) {
    // EBML: the document type tells WebM from other Matroska files.
    if (contains(content, "webm")) return {"video/webm"};
    if (contains(content, "matroska")) return {"video/x-matroska"};
    return {};
  }
  for (const auto& magic : kMagics) {
    if (has_at(content, 0, magic.bytes)) return {magic.media_type, magic.weak};
  }
  return mpeg_audio_type(content);
}

std::string_view media_type_of_extension(std::string_view lower_case_extension) {
  for (const auto& entry : kExtensions) {
    if (entry.extension == lower_case_extension) return entry.media_type;
  }
  return {};
}

std::string_view choose_media_type(std::string_view path, Bytes content) {
  const std::string extension = lower_extension(path);
  const std::string_view by_extension = media_type_of_extension(extension);
  // SVG is text, so its extension decides and no sniffing is done.
  if (extension == "svg") return by_extension;
  // Only the first kSniffBytes bytes are sniffed. Example: "sheet.xlsx" that starts with the ZIP
  // signature gets a weak application/zip, and the xlsx extension then wins. A PNG named "x.txt"
  // has a strong signature and stays image/png.
  const Signature signature = sniff_signature(content.first(std::min(content.size(), kSniffBytes)));
  if (!signature.media_type.empty() && !signature.weak) return signature.media_type;
  if (!by_extension.empty()) return by_extension;
  if (!signature.media_type.empty()) return signature.media_type;
  // Reached with an unknown extension and no signature, for example a text file named "notes".
  return "application/octet-stream";
}

}  // namespace talvo
