#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvo::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct SaveDialog {
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};
struct OpenDialog {
  std::optional<std::string> default_path;
  bool multiple = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> title;
};
enum class DialogKind { info, warning, error };
struct ConfirmDialog {
  std::string message;
  std::optional<std::string> title;
  DialogKind kind = DialogKind::info;
};
struct DownloadDir {};
struct DesktopDir {};
struct Dirname {
  std::string path;
};
struct OpenWithSystem {
  std::string target;
};
struct WriteClipboardText {
  std::string text;
};
// Empties the clipboard only while it still holds `text`: a copied secret goes, what the user copied
// since stays. The page cannot read the clipboard, so the comparison is the host's.
struct ClearClipboardIfUnchanged {
  std::string text;
};
struct NotificationPermission {};
struct RequestNotificationPermission {};
struct SendNotification {
  std::string title;
  std::string body;
  std::optional<std::string> id;  // names the alert: replaces a shown one of the same id, reported on a click
};

inline constexpr std::size_t kMaxNotificationIdLength = 256;
struct OsType {};
struct CloseWindow {};
struct SetCloseIntercept {
  bool enabled = false;
};

using Request = std::variant<SaveDialog, OpenDialog, ConfirmDialog, DownloadDir, DesktopDir, Dirname,
                             OpenWithSystem, WriteClipboardText, ClearClipboardIfUnchanged, NotificationPermission,
                             RequestNotificationPermission, SendNotification, OsType, CloseWindow,
                             SetCloseIntercept>;

struct RequestError {
  std::string text;  // "invalid shell arguments for <facility>: <reason>"
};

// Reads one shell-channel call: the facility's name and its argument object.
std::variant<Request, RequestError> parse_request(std::string_view facility, const nlohmann::json& args);

// The folder containing `path`; nothing for "/", "" or a bare name.
std::optional<std::string> parent_folder(std::string_view path);

// What openWithSystem may hand to the system: an http(s) URL or an existing folder.
enum class OpenTarget { web_url, folder, refused };
OpenTarget classify_open_target(std::string_view target);

// `text` as literal characters inside the notification server's body markup (a subset of XML).
std::string escape_markup(std::string_view text);

}  // namespace talvo::shell
