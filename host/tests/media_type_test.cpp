/*
 * Tests choose_media_type, which picks a media type from a file name and the first kSniffBytes
 * bytes of the content. One test runs every file under tests/media-samples through it and checks
 * that the folder and kSampleTable list the same files. Another asks the system `file` tool for
 * its answer and allows only the differences recorded in the table. Inline case tables cover
 * signatures, container brands and fallbacks to the extension. A last test checks that bytes past
 * kSniffBytes do not change the answer.
 */
#include "assets/media_type.hpp"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>

#include "tests/support/files.hpp"

namespace talvo {
namespace {

using namespace std::string_view_literals;
namespace fs = std::filesystem;

// Views the characters of text as unsigned bytes without copying, so the span is valid only while
// the string behind text lives.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// TALVO_SOURCE_DIR comes from the build, so the samples are found by absolute path whatever the
// working directory of the test run.
const fs::path kSamples = fs::path(TALVO_SOURCE_DIR) / "tests/media-samples";

// One sample file: name is relative to kSamples, and media_type is what choose_media_type must
// return for it.
struct Sample {
  const char* name;
  const char* media_type;
  // What Debian's `file --mime-type` says when it differs (and why we keep ours), else nullptr.
  const char* file_says = nullptr;
};

// Every file of tests/media-samples/ (made by its generate.sh).
const Sample kSampleTable[] = {
    {"picture.png", "image/png"},
    {"picture.jpg", "image/jpeg"},
    {"picture.gif", "image/gif"},
    {"picture.webp", "image/webp"},
    {"picture.heic", "image/heic"},
    {"heic-photo-named.jpg", "image/heic"},  // the content wins over a wrong name
    {"picture.avif", "image/avif"},
    {"picture.tiff", "image/tiff"},
    {"picture.bmp", "image/bmp"},
    {"picture.ico", "image/vnd.microsoft.icon"},
    {"picture.svg", "image/svg+xml"},
    {"sound.m4a", "audio/mp4", "audio/x-m4a"},  // the registered type; browsers play both
    {"sound.mp3", "audio/mpeg"},
    {"sound-no-tag.mp3", "audio/mpeg"},
    {"sound.ogg", "audio/ogg"},
    {"sound.opus", "audio/ogg"},
    {"sound.flac", "audio/flac"},
    {"sound.wav", "audio/wav", "audio/x-wav"},  // the registered type
    {"film.mp4", "video/mp4"},
    {"film.mov", "video/quicktime"},
    {"film.3gp", "video/3gpp"},
    {"film.webm", "video/webm"},
    {"film.mkv", "video/x-matroska"},
    {"film.avi", "video/x-msvideo"},
    {"document.pdf", "application/pdf"},
    {"document.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"slides.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"document.odt", "application/vnd.oasis.opendocument.text"},
    {"sheet.ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"archive.zip", "application/zip"},
    {"font.ttf", "font/ttf", "font/sfnt"},  // font/ttf is the registered type for TrueType
    {"font.woff", "font/woff"},
    {"font.woff2", "font/woff2"},
    {"table.csv", "text/csv", "text/plain"},         // `file` does not tell CSV from text
    {"true-first.csv", "text/csv", "text/plain"},    // was "font/ttf"
    {"true-first.txt", "text/plain"},                // was "font/ttf"
    {"notes.txt", "text/plain"},
    {"notes.md", "text/markdown", "text/plain"},
    {"data.json", "application/json"},
};

// Reads the whole file and cuts it to at most kSniffBytes, so the test passes the same prefix a
// sniffer sees. A file shorter than that is returned whole.
std::string read_head(const fs::path& path) {
  std::string content = testing::read_file(path);
  content.resize(std::min(content.size(), kSniffBytes));
  return content;
}

// Each table row is checked by name and head. The folder is then walked so that a sample with no
// table row also fails; generate.sh is the only file exempt.
TEST(MediaType, SamplesTable) {
  std::set<std::string> listed;
  for (const auto& sample : kSampleTable) {
    listed.insert(sample.name);
    const std::string head = read_head(kSamples / sample.name);
    // An empty head means a missing or empty sample. Such a sample would be judged by name alone,
    // and that would hide the mistake.
    ASSERT_FALSE(head.empty()) << sample.name;
    EXPECT_EQ(choose_media_type(sample.name, bytes(head)), sample.media_type) << sample.name;
  }
  for (const auto& entry : fs::directory_iterator(kSamples)) {
    const std::string name = entry.path().filename().string();
    if (name == "generate.sh") continue;
    EXPECT_TRUE(listed.contains(name)) << name << " is in the folder but not in the table";
  }
}

// Debian's `file` as the second opinion: any answer other than ours or the difference listed above
// fails, and every difference is printed.
TEST(MediaType, SamplesAgainstFile) {
  // The test is skipped rather than failed where the tool is absent, so the suite can still pass
  // without it.
  if (!fs::exists("/usr/bin/file")) GTEST_SKIP() << "/usr/bin/file is not installed";
  for (const auto& sample : kSampleTable) {
    // The path is wrapped in single quotes for the shell, so the command relies on sample names
    // holding no quote.
    const std::string command = "/usr/bin/file --brief --mime-type '" + (kSamples / sample.name).string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // fgets reads only the first line, at most 255 characters, which is enough for one media type.
    char line[256] = {};
    const bool read = ::fgets(line, sizeof line, pipe) != nullptr;
    // The exit status is checked before the read result, so a failing command is reported as such
    // and not as an empty answer.
    ASSERT_EQ(::pclose(pipe), 0) << command;
    ASSERT_TRUE(read) << command;
    std::string said(line);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    // The expected answer is file_says when set, else our own type. For example, sound.wav must
    // come back as audio/x-wav, and picture.png as image/png.
    const std::string expected = sample.file_says != nullptr ? sample.file_says : sample.media_type;
    EXPECT_EQ(said, expected) << sample.name;
    // Prints every sample where the tool's answer differs from ours, the allowed differences
    // included, so they stay visible in the log.
    if (said != sample.media_type) std::cout << sample.name << ": ours " << sample.media_type << ", file " << said << "\n";
  }
}

// One inline case: label names it in failure output, path supplies the name and its extension, and
// content supplies the sniffed bytes.
struct Case {
  const char* label;
  std::string_view path;
  std::string_view content;
  std::string_view media_type;
};

// A valid table directory: 16 tables, searchRange 256, entrySelector 4, rangeShift 0, first tag "GDEF".
constexpr std::string_view kTtfHead = "\x00\x01\x00\x00\x00\x10\x01\x00\x00\x04\x00\x00GDEF"sv;
// The head used by the "OpenType" row, which must give font/otf.
constexpr std::string_view kOtfHead = "OTTO\x00\x0A\x00\x80\x00\x03\x00\x20" "CFF "sv;

// Each row pins one rule. In rows like "PNG named .jpg" or "QuickTime" under f.mp4, content wins
// over the extension. Rows with too little or unrecognised content fall back to the extension or
// to application/octet-stream. For .svg the name alone decides, even over a PNG signature.
TEST(MediaType, SignatureAndExtensionTable) {
  const Case cases[] = {
      {"font signature", "f", kTtfHead, "font/ttf"},
      {"font named wrongly", "f.bin", kTtfHead, "font/ttf"},
      {"OpenType", "f", kOtfHead, "font/otf"},
      {"four bytes are no font", "f", "\x00\x01\x00\x00"sv, "application/octet-stream"},
      {"text that starts with true", "f.csv", "true,false\n1,2\n3,4\n"sv, "text/csv"},
      {"true with a bad directory", "f", "true\x00\x10\x00\x10\x00\x04\x00\x00GDEF"sv, "application/octet-stream"},
      {"OTTO in text", "notes.txt", "OTTO was here, and here\n"sv, "text/plain"},
      {"woff needs a font flavour", "f", "wOFFwOFF"sv, "application/octet-stream"},
      {"woff2", "f", "wOF2\x00\x01\x00\x00"sv, "font/woff2"},
      {"HEIC major brand", "f", "\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00mif1heic"sv, "image/heic"},
      {"HEIF by compatible brand", "f", "\x00\x00\x00\x18" "ftypmif1\x00\x00\x00\x00mif1heic"sv, "image/heic"},
      {"HEIF alone", "f", "\x00\x00\x00\x14" "ftypmif1\x00\x00\x00\x00mif1"sv, "image/heif"},
      {"AVIF sequence", "f", "\x00\x00\x00\x18" "ftypavis\x00\x00\x00\x00" "avifmsf1"sv, "image/avif"},
      {"M4A", "f", "\x00\x00\x00\x18" "ftypM4A \x00\x00\x00\x00M4A isom"sv, "audio/mp4"},
      {"QuickTime", "f.mp4", "\x00\x00\x00\x14" "ftypqt  \x00\x00\x02\x00qt  "sv, "video/quicktime"},
      {"3GPP", "f", "\x00\x00\x00\x18" "ftyp3gp4\x00\x00\x02\x00" "3gp4isom"sv, "video/3gpp"},
      {"generic brand is MP4", "f", "\x00\x00\x00\x18" "ftypisom\x00\x00\x02\x00isomavc1"sv, "video/mp4"},
      {"generic brand, .m4a name", "a.m4a", "\x00\x00\x00\x18" "ftypisom\x00\x00\x02\x00isomiso2"sv, "audio/mp4"},
      {"brands past the box are not read", "f", "\x00\x00\x00\x10" "ftypisom\x00\x00\x00\x00heic"sv, "video/mp4"},
      {"ZIP", "f", "PK\x03\x04\x14\x00"sv, "application/zip"},
      {"ZIP named .xlsx", "a.XLSX", "PK\x03\x04\x14\x00"sv, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"OLE named .doc", "a.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/msword"},
      {"OLE named .xls", "a.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/vnd.ms-excel"},
      {"OLE unnamed", "a", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage"},
      {"MP3 frame", "f", "\xFF\xFB\x90\x64"sv, "audio/mpeg"},
      {"MPEG 2.5 frame", "f", "\xFF\xE3\x18\xC4"sv, "audio/mpeg"},
      {"ADTS AAC", "f", "\xFF\xF1\x50\x80"sv, "audio/aac"},
      {"reserved MPEG version", "f", "\xFF\xEB\x90\x64"sv, "application/octet-stream"},
      {"two bytes give way to a name", "f.txt", "BM is my initials"sv, "text/plain"},
      {"WAVE", "f", "RIFF\x10\x00\x00\x00WAVEfmt "sv, "audio/wav"},
      {"WebP", "f", "RIFF\x10\x00\x00\x00WEBPVP8 "sv, "image/webp"},
      {"Ogg Theora", "f", "OggS\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x00\x00\x00\x00\x00\x00\x00\x00\x01\x2a\x80theora"sv, "video/ogg"},
      {"PNG named .jpg", "a.jpg", "\x89PNG\r\n\x1a\n...."sv, "image/png"},
      {"too short to tell", "f", "\x89PN"sv, "application/octet-stream"},
      {"SVG is never sniffed", "a/b.svg", "\x89PNG\r\n\x1a\n"sv, "image/svg+xml"},
      {"extension ignores case", "App.JS", "x"sv, "text/javascript"},
      {"dot in a folder name", "dir.v2/file", "x"sv, "application/octet-stream"},
      {"nothing known", "noext", ""sv, "application/octet-stream"},
  };
  // The path is passed as given, so only the extension of its last component counts, as the "dot
  // in a folder name" row shows.
  for (const auto& c : cases) EXPECT_EQ(choose_media_type(c.path, bytes(c.content)), c.media_type) << c.label;
}

// The whole string, trailing brand included, goes to choose_media_type. Getting video/mp4 shows
// that the function itself reads no further than kSniffBytes, rather than relying on callers to
// cut the input.
TEST(MediaType, OnlyTheFirstSniffBytesAreRead) {
  // Zero-filled, so the only brand bytes inside the limit are those written into the header.
  std::string content(kSniffBytes, '\0');
  content.replace(0, 16, "\x00\x00\x01\x00" "ftypisom\x00\x00\x00\x00"sv);  // box of 256 bytes
  content += "heic";  // beyond what the local-file URL reads
  EXPECT_EQ(choose_media_type("f", bytes(content)), "video/mp4");
}

}  // namespace
}  // namespace talvo
