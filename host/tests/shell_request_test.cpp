/*
 * Tests how shell requests from the page are read. parse_request turns a facility name and JSON
 * arguments into one typed request, or a RequestError whose text names the facility and the
 * problem. Further tests cover parent_folder, and classify_open_target, which sorts a string into
 * web URL, existing folder or refused. escape_markup, which escapes text for markup, is covered
 * last.
 */
#include "shell/shell_request.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace talvo::shell {
namespace {

using nlohmann::json;

// Returns the error text, or an empty string when parsing succeeded, so a row expecting an error
// fails visibly on success.
std::string error_of(std::string_view facility, const json& args) {
  auto parsed = parse_request(facility, args);
  return std::holds_alternative<RequestError>(parsed) ? std::get<RequestError>(parsed).text : "";
}

// Each std::get throws std::bad_variant_access if parsing produced another alternative, which
// fails the test.
TEST(ShellRequest, ReadsEachFacility) {
  auto open = std::get<OpenDialog>(std::get<Request>(parse_request(
      "openDialog", {{"defaultPath", "."}, {"multiple", true},
                     {"filters", {{{"name", "Images"}, {"extensions", {"png", "jpeg", "jpg"}}}}}})));
  EXPECT_EQ(open.default_path, ".");
  EXPECT_TRUE(open.multiple);
  ASSERT_EQ(open.filters.size(), 1u);
  EXPECT_EQ(open.filters[0].extensions, (std::vector<std::string>{"png", "jpeg", "jpg"}));

  auto confirm = std::get<ConfirmDialog>(
      std::get<Request>(parse_request("confirmDialog", {{"message", "Sure?"}, {"title", "T"}, {"kind", "error"}})));
  EXPECT_EQ(confirm.kind, DialogKind::error);
  EXPECT_EQ(confirm.message, "Sure?");

  // Null arguments are taken like an empty object, so saveDialog has no default path, and a
  // missing body becomes an empty string. An array is refused in the error table.
  auto save = std::get<SaveDialog>(std::get<Request>(parse_request("saveDialog", nullptr)));
  EXPECT_FALSE(save.default_path);
  auto note = std::get<SendNotification>(std::get<Request>(parse_request("sendNotification", {{"title", "Hi"}})));
  EXPECT_EQ(note.body, "");
  EXPECT_TRUE(std::holds_alternative<OsType>(std::get<Request>(parse_request("osType", json::object()))));
  // Non-ASCII text, including a character outside the Basic Multilingual Plane, must come through
  // unchanged.
  auto clear = std::get<ClearClipboardIfUnchanged>(
      std::get<Request>(parse_request("clearClipboardIfUnchanged", {{"text", "pa\u00dfword \U0001F511"}})));
  EXPECT_EQ(clear.text, "pa\u00dfword \U0001F511");
}

// Each row is a facility, its arguments and the full error text expected, so the wording is pinned
// as well as the refusal.
TEST(ShellRequest, ArgumentErrorsTable) {
  const std::pair<std::pair<const char*, json>, const char*> cases[] = {
      {{"formatDisk", json::object()}, "invalid shell arguments for formatDisk: unknown facility"},
      {{"openDialog", json::array()}, "invalid shell arguments for openDialog: arguments must be an object"},
      {{"openDialog", {{"multiple", "yes"}}}, "invalid shell arguments for openDialog: multiple must be a boolean"},
      {{"openDialog", {{"filters", {{{"name", "x"}}}}}},
       "invalid shell arguments for openDialog: each filter needs a name and a list of extensions"},
      {{"openDialog", {{"filters", {{{"name", "x"}, {"extensions", {1}}}}}}},
       "invalid shell arguments for openDialog: each filter needs a name and a list of extensions"},
      {{"confirmDialog", json::object()}, "invalid shell arguments for confirmDialog: message must be a string"},
      {{"confirmDialog", {{"message", "m"}, {"kind", "fatal"}}},
       "invalid shell arguments for confirmDialog: kind must be \"info\", \"warning\" or \"error\""},
      {{"dirname", {{"path", 3}}}, "invalid shell arguments for dirname: path must be a string"},
      {{"writeClipboardText", json::object()}, "invalid shell arguments for writeClipboardText: text must be a string"},
      {{"clearClipboardIfUnchanged", json::object()},
       "invalid shell arguments for clearClipboardIfUnchanged: text must be a string"},
      {{"clearClipboardIfUnchanged", {{"text", 7}}},
       "invalid shell arguments for clearClipboardIfUnchanged: text must be a string"},
      {{"clearClipboardIfUnchanged", {{"text", ""}}},
       "invalid shell arguments for clearClipboardIfUnchanged: text must not be empty"},
      {{"saveDialog", {{"defaultPath", false}}}, "invalid shell arguments for saveDialog: defaultPath must be a string"},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(error_of(call.first, call.second), text) << call.first;
}

// A trailing slash is ignored and a doubled slash counts as one, so "/a//b" gives "/a". The root,
// the empty string and a bare name have no parent.
TEST(ShellRequest, ParentFolderTable) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/a/b/c.txt", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"},          {"/a//b", "/a"},
      {"a/b", "a"},           {"/", std::nullopt}, {"", std::nullopt}, {"name.txt", std::nullopt},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(parent_folder(path), parent) << path;
}

// Only http and https URLs, in any case, and existing absolute folders are accepted. mailto, file,
// javascript, URLs with no host or with a space, files, missing folders and relative paths are
// refused.
TEST(ShellRequest, OpenTargetsTable) {
  // The system temporary folder serves as a folder sure to exist.
  const auto folder = std::filesystem::temp_directory_path().string();
  const std::pair<std::string, OpenTarget> cases[] = {
      {"https://example.org/page?q=1", OpenTarget::web_url},
      {"HTTP://example.org", OpenTarget::web_url},
      {"mailto:ann@example.org", OpenTarget::refused},
      {"mailto:ann@example.org?attach=/home/ann/.ssh/id_ed25519", OpenTarget::refused},
      {"MAILTO:ann@example.org?attachment=file:///etc/shadow", OpenTarget::refused},
      {folder, OpenTarget::folder},
      {"https://", OpenTarget::refused},
      {"https://example.org/a b", OpenTarget::refused},
      {"file:///etc/passwd", OpenTarget::refused},
      {"javascript:alert(1)", OpenTarget::refused},
      {"/etc/passwd", OpenTarget::refused},  // a file, not a folder
      {"/no/such/folder", OpenTarget::refused},
      {"relative/folder", OpenTarget::refused},
      {"", OpenTarget::refused},
  };
  for (const auto& [target, kind] : cases) EXPECT_EQ(classify_open_target(target), kind) << target;
}

// All five markup characters are escaped, ampersand included, so already-escaped text is shown as
// typed. Non-ASCII text passes unchanged.
TEST(ShellRequest, MarkupEscapeTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", "plain text"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"<a href=\"https://x\">x</a>", "&lt;a href=&quot;https://x&quot;&gt;x&lt;/a&gt;"},
      {"it's", "it&apos;s"},
      {"&amp;", "&amp;amp;"},  // already escaped text is shown as typed
      {"<img src='file:///etc/passwd'/>", "&lt;img src=&apos;file:///etc/passwd&apos;/&gt;"},
      {"Grüße ✓", "Grüße ✓"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escape_markup(text), escaped) << text;
}

}  // namespace
}  // namespace talvo::shell
