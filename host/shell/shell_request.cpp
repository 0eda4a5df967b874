/*
 * Validates the page's shell-channel calls using nlohmann::json. parse_request first checks that
 * the arguments form an object. read then dispatches on the facility name to build the matching
 * Request alternative, and a Reader pulls typed fields while recording only the first problem.
 * Nothing throws: a call with any bad field yields a RequestError carrying that first reason. The
 * remaining functions are standalone helpers: parent_folder for paths, classify_open_target to
 * gate openWithSystem targets, and escape_markup for notification text.
 */
#include "shell/shell_request.hpp"

#include <algorithm>
#include <filesystem>

namespace talvo::shell {
namespace {

using nlohmann::json;

// The getters keep returning defaults after a failure, so read can finish building a value and the
// caller checks error once at the end.
struct Reader {
  std::string_view facility;
  const json& args;
  std::optional<std::string> error;

  void fail(std::string reason) {
    // Only the first reason is kept; later failures in the same call are dropped.
    if (!error) error = "invalid shell arguments for " + std::string(facility) + ": " + std::move(reason);
  }
  const json* field(std::string_view key) {
    const auto found = args.find(key);
    // A missing key and an explicit null both count as absent, so {"title": null} behaves like no
    // title.
    return found == args.end() || found->is_null() ? nullptr : &*found;
  }
  std::optional<std::string> optional_string(std::string_view key) {
    const json* value = field(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) {
      fail(std::string(key) + " must be a string");
      return std::nullopt;
    }
    return value->get<std::string>();
  }
  std::string required_string(std::string_view key) {
    const json* value = field(key);
    // A required key that is missing, null or not a string fails with the same "must be a string"
    // text.
    if (value == nullptr || !value->is_string()) {
      fail(std::string(key) + " must be a string");
      return {};
    }
    return value->get<std::string>();
  }
  bool optional_bool(std::string_view key) {
    const json* value = field(key);
    // An absent flag reads as false, which is how multiple and enabled default.
    if (value == nullptr) return false;
    if (!value->is_boolean()) {
      fail(std::string(key) + " must be a boolean");
      return false;
    }
    return value->get<bool>();
  }
  std::vector<FileFilter> filters() {
    const json* value = field("filters");
    std::vector<FileFilter> out;
    if (value == nullptr) return out;
    if (!value->is_array()) {
      fail("filters must be an array");
      return out;
    }
    for (const auto& item : *value) {
      // find is only called on objects; for other items the condition below stops at
      // !item.is_object() before either iterator is used.
      const auto name = item.is_object() ? item.find("name") : json::const_iterator{};
      const auto extensions = item.is_object() ? item.find("extensions") : json::const_iterator{};
      // One malformed filter, or one non-string extension, discards the whole list and fails the
      // call.
      if (!item.is_object() || name == item.end() || !name->is_string() || extensions == item.end() ||
          !extensions->is_array() ||
          !std::all_of(extensions->begin(), extensions->end(), [](const json& e) { return e.is_string(); })) {
        fail("each filter needs a name and a list of extensions");
        return {};
      }
      FileFilter filter{name->get<std::string>(), {}};
      for (const auto& extension : *extensions) filter.extensions.push_back(extension.get<std::string>());
      out.push_back(std::move(filter));
    }
    return out;
  }
};

Request read(std::string_view facility, Reader& r) {
  // The facility names are matched exactly and case-sensitively; anything unmatched falls through
  // to the failure at the end.
  if (facility == "saveDialog") return SaveDialog{r.optional_string("defaultPath"), r.optional_string("title")};
  if (facility == "openDialog") {
    OpenDialog dialog;
    dialog.default_path = r.optional_string("defaultPath");
    dialog.multiple = r.optional_bool("multiple");
    dialog.filters = r.filters();
    dialog.title = r.optional_string("title");
    return dialog;
  }
  if (facility == "confirmDialog") {
    // kind starts as info, so an absent kind and "info" give the same dialog.
    ConfirmDialog dialog{r.required_string("message"), r.optional_string("title"), DialogKind::info};
    if (const auto kind = r.optional_string("kind")) {
      if (*kind == "warning") {
        dialog.kind = DialogKind::warning;
      } else if (*kind == "error") {
        dialog.kind = DialogKind::error;
      } else if (*kind != "info") {
        // Any other kind string fails; the dialog is still returned, but parse_request discards it
        // because error is set.
        r.fail("kind must be \"info\", \"warning\" or \"error\"");
      }
    }
    return dialog;
  }
  if (facility == "downloadDir") return DownloadDir{};
  if (facility == "desktopDir") return DesktopDir{};
  if (facility == "dirname") return Dirname{r.required_string("path")};
  if (facility == "openWithSystem") return OpenWithSystem{r.required_string("target")};
  if (facility == "writeClipboardText") return WriteClipboardText{r.required_string("text")};
  if (facility == "clearClipboardIfUnchanged") {
    ClearClipboardIfUnchanged clear{r.required_string("text")};
    // An empty clipboard is what clearing leaves: there is nothing to compare it with.
    if (clear.text.empty()) r.fail("text must not be empty");
    return clear;
  }
  if (facility == "isNotificationPermissionGranted") return NotificationPermission{};
  if (facility == "requestNotificationPermission") return RequestNotificationPermission{};
  if (facility == "sendNotification") {
    // A missing body becomes an empty string, while a missing id stays absent.
    SendNotification notification{r.required_string("title"), r.optional_string("body").value_or(""),
                                  r.optional_string("id")};
    // The length is counted in bytes of the string, so a present id must be 1 to 256 bytes long.
    if (notification.id && (notification.id->empty() || notification.id->size() > kMaxNotificationIdLength)) {
      r.fail("id must be 1 to " + std::to_string(kMaxNotificationIdLength) + " characters");
    }
    return notification;
  }
  if (facility == "osType") return OsType{};
  if (facility == "closeWindow") return CloseWindow{};
  if (facility == "setCloseIntercept") return SetCloseIntercept{r.optional_bool("enabled")};
  r.fail("unknown facility");
  // This value never reaches a caller: fail has set error, so parse_request answers with the
  // RequestError.
  return OsType{};
}

}  // namespace

std::variant<Request, RequestError> parse_request(std::string_view facility, const nlohmann::json& args) {
  // Null arguments are treated as an empty object, so facilities without parameters can be called
  // with none.
  static const json empty = json::object();
  const json& object = args.is_null() ? empty : args;
  Reader reader{facility, object, std::nullopt};
  // Arrays, strings and numbers are refused before any facility is looked at.
  if (!object.is_object()) {
    reader.fail("arguments must be an object");
    return RequestError{*reader.error};
  }
  Request request = read(facility, reader);
  if (reader.error) return RequestError{*reader.error};
  return request;
}

// Trailing slashes are dropped on both sides. For example, "/a/b/" gives "/a", "/a" gives "/",
// "a//b" gives "a", and "//" reduces to "/" and gives nothing.
std::optional<std::string> parent_folder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos || path == "/") return std::nullopt;
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // An empty parent means the only slash was the leading one.
  if (parent.empty()) return std::string("/");
  return std::string(parent);
}

OpenTarget classify_open_target(std::string_view target) {
  const auto has_prefix = [&](std::string_view prefix) {
    if (target.size() <= prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), target.begin(),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); });
  };
  // Any control character, space or DEL anywhere in the target rules out the URL branch.
  const bool printable = std::none_of(target.begin(), target.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
  });
  // No mailto: its attach= and similar parameters let a page make the mailer attach any local file.
  if (printable && (has_prefix("http://") || has_prefix("https://"))) return OpenTarget::web_url;
  // A folder must be an absolute path with no embedded NUL. It is checked against the filesystem
  // at call time.
  if (!target.empty() && target.front() == '/' && target.find('\0') == std::string_view::npos) {
    std::error_code ec;
    // The error_code overload does not throw; on any filesystem error is_directory returns false,
    // so the target is refused.
    if (std::filesystem::is_directory(std::filesystem::path(target), ec)) return OpenTarget::folder;
  }
  return OpenTarget::refused;
}

std::string escape_markup(std::string_view text) {
  std::string out;
  // The output is at least as long as the input; each of the five markup characters grows into an
  // entity.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace talvo::shell
