/*
 * Carries out the page's shell requests on the GTK main thread, each ending in a success or
 * failure envelope sent through its CommandReply. Simple queries reply at once. Dialogs, the
 * default-application launch and the clipboard read put a Pending or PendingClear on the heap and
 * pass it as callback data; the callback adopts it into a unique_ptr, replies, and frees it. A
 * path chosen in a save dialog is also granted to the window's SaveTargets. open_with_system
 * refuses what classify_open_target rejects, and runs the program named by TALVO_OPEN_COMMAND,
 * when set, instead of the default handler.
 */
#include "platform/linux/shell_facilities.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "app/description.hpp"
#include "bridge/message.hpp"

namespace talvo::platform {
namespace {

using nlohmann::json;

// This is the heap-held state of one asynchronous request, owned by the GTK callback that finally
// replies; grant_to is set only by the save branch.
struct Pending {
  CommandReply reply;
  SaveTargets* grant_to = nullptr;  // a save dialog's answer may then be written by download_file
};

// "png" -> "*.[pP][nN][gG]": GTK's patterns are case-sensitive.
std::string case_insensitive_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(c));
      pattern += static_cast<char>(g_ascii_toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// Copies a GLib-allocated string and then frees it; a null pointer gives an empty string.
std::string take_string(char* owned) {
  std::string text = owned != nullptr ? owned : "";
  g_free(owned);
  return text;
}

// "." opens the process's current folder, a bare name without '/' only fills in the save name, and
// an existing folder is opened. Any other path opens its parent and then names or selects its last
// component: saving to "/tmp/out.txt" opens "/tmp" with the name "out.txt".
void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& default_path, bool saving) {
  if (!default_path || default_path->empty()) return;
  const std::string& path = *default_path;
  if (path == ".") {
    gtk_file_chooser_set_current_folder(chooser, take_string(g_get_current_dir()).c_str());
    return;
  }
  if (path.find('/') == std::string::npos) {
    // An open dialog has no name field, so a bare name is ignored there.
    if (saving) gtk_file_chooser_set_current_name(chooser, path.c_str());
    return;
  }
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  const std::string folder = take_string(g_path_get_dirname(path.c_str()));
  const std::string name = take_string(g_path_get_basename(path.c_str()));
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (saving) {
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// This adopts the Pending given at connect time, so the Pending is freed whatever the response is.
// Cancelling, closing, or accepting with nothing chosen all reply with null.
void on_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gtk_file_chooser_get_select_multiple(chooser)) {
      result = json::array();
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* item = names; item != nullptr; item = item->next) {
        result.push_back(static_cast<const char*>(item->data));
      }
      g_slist_free_full(names, g_free);
      // An accepted multiple selection without any file names reports null, the same as a cancel.
      if (result.empty()) result = nullptr;
    } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
      result = take_string(name);
      // Only the single-selection branch grants a path, and only when grant_to was given.
      if (pending->grant_to != nullptr) pending->grant_to->grant(result.get<std::string>());
    }
  }
  pending->reply(success_envelope(result));
  // This releases the reference returned by gtk_file_chooser_native_new, after the reply has been
  // sent.
  g_object_unref(dialog);
}

void run_chooser(GtkFileChooserNative* dialog, CommandReply reply, SaveTargets* grant_to = nullptr) {
  // From here on, the response handler owns the Pending.
  auto* pending = new Pending{std::move(reply), grant_to};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Any response other than OK, including closing the dialog, answers false.
void on_confirm_response(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  pending->reply(success_envelope(response == GTK_RESPONSE_OK));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    pending->reply(success_envelope(nullptr));
  } else {
    // On failure GLib sets error, and its message is carried into the failure envelope before the
    // error is freed.
    pending->reply(failure_envelope(std::string("openWithSystem failed: ") + error->message));
    g_error_free(error);
  }
}

std::string folder_or_empty(const std::filesystem::path& path) { return path.empty() ? "" : path.string(); }

struct PendingClear {
  std::string text;
  CommandReply reply;
};

// The clipboard's text arrives (null when it holds none); it is emptied only if it is still `text`.
// Neither text is written anywhere: the one compared is usually a password.
void on_clipboard_text(GtkClipboard* clipboard, const gchar* current, gpointer data) {
  std::unique_ptr<PendingClear> pending(static_cast<PendingClear*>(data));
  // A null current means the clipboard holds no text, which never matches, so the clipboard is
  // left alone and the reply is false.
  const bool unchanged = current != nullptr && pending->text == current;
  if (unchanged) gtk_clipboard_set_text(clipboard, "", 0);
  pending->reply(success_envelope(unchanged));
}

}  // namespace

void open_with_system(std::string_view target, CommandReply reply) {
  const auto kind = shell::classify_open_target(target);
  if (kind == shell::OpenTarget::refused) {
    reply(failure_envelope("invalid shell arguments for openWithSystem: not a web URL or an existing folder"));
    return;
  }
  const std::string given(target);
  const std::string uri =
      kind == shell::OpenTarget::folder ? take_string(g_filename_to_uri(given.c_str(), nullptr, nullptr)) : given;
  // An empty TALVO_OPEN_COMMAND counts as unset.
  if (const char* command = g_getenv("TALVO_OPEN_COMMAND"); command != nullptr && *command != '\0') {
    const char* argv[] = {command, uri.c_str(), nullptr};
    GError* error = nullptr;
    // The reply says only whether the program started, not how it exited. G_SPAWN_SEARCH_PATH lets
    // the command be a bare program name.
    if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      &error)) {
      reply(success_envelope(nullptr));
    } else {
      reply(failure_envelope(std::string("openWithSystem failed: ") + error->message));
      g_error_free(error);
    }
    return;
  }
  // The launch result arrives in on_launched, which owns the Pending from here on.
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, &on_launched, new Pending{std::move(reply)});
}

// The request's alternative is chosen at compile time; each branch either replies at once or
// passes reply to the handler that will reply.
void perform_shell_request(const shell::Request& request, ShellWindow& w, CommandReply reply) {
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, shell::SaveDialog>) {
          GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
              r.title ? r.title->c_str() : "Save File", w.window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
          // GTK itself asks the user before replacing an existing file.
          gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
          apply_default_path(GTK_FILE_CHOOSER(dialog), r.default_path, true);
          // Only this branch passes save_targets, so only paths picked in a save dialog are
          // granted.
          run_chooser(dialog, std::move(reply), &w.save_targets);
        } else if constexpr (std::is_same_v<T, shell::OpenDialog>) {
          GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
              r.title ? r.title->c_str() : "Open File", w.window, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
          GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
          gtk_file_chooser_set_select_multiple(chooser, r.multiple);
          for (const auto& filter : r.filters) {
            GtkFileFilter* file_filter = gtk_file_filter_new();
            gtk_file_filter_set_name(file_filter, filter.name.c_str());
            for (const auto& extension : filter.extensions) {
              // Each extension adds one case-insensitive pattern, so a filter with several
              // extensions matches any of them.
              gtk_file_filter_add_pattern(file_filter, case_insensitive_pattern(extension).c_str());
            }
            gtk_file_chooser_add_filter(chooser, file_filter);
          }
          apply_default_path(chooser, r.default_path, false);
          run_chooser(dialog, std::move(reply));
        } else if constexpr (std::is_same_v<T, shell::ConfirmDialog>) {
          // Any kind other than error or warning is shown as information.
          const GtkMessageType type = r.kind == shell::DialogKind::error     ? GTK_MESSAGE_ERROR
                                      : r.kind == shell::DialogKind::warning ? GTK_MESSAGE_WARNING
                                                                             : GTK_MESSAGE_INFO;
          // The message goes through "%s", so percent signs in it are shown as text and are not
          // read as format directives.
          GtkWidget* dialog = gtk_message_dialog_new(w.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                     type, GTK_BUTTONS_OK_CANCEL, "%s", r.message.c_str());
          gtk_window_set_title(GTK_WINDOW(dialog), r.title ? r.title->c_str() : app::kWindowTitle);
          g_signal_connect(dialog, "response", G_CALLBACK(on_confirm_response), new Pending{std::move(reply)});
          gtk_widget_show(dialog);
        } else if constexpr (std::is_same_v<T, shell::DownloadDir> || std::is_same_v<T, shell::DesktopDir>) {
          constexpr bool downloads = std::is_same_v<T, shell::DownloadDir>;
          // An unknown folder is an empty path, and it is reported as a failure rather than as an
          // empty string.
          const std::string folder = folder_or_empty(downloads ? w.folders.download : w.folders.desktop);
          if (folder.empty()) {
            reply(failure_envelope(downloads ? "no Downloads folder" : "no Desktop folder"));
          } else {
            reply(success_envelope(folder));
          }
        } else if constexpr (std::is_same_v<T, shell::Dirname>) {
          if (auto parent = shell::parent_folder(r.path)) {
            reply(success_envelope(*parent));
          } else {
            reply(failure_envelope("invalid shell arguments for dirname: path has no parent"));
          }
        } else if constexpr (std::is_same_v<T, shell::OpenWithSystem>) {
          open_with_system(r.target, std::move(reply));
        } else if constexpr (std::is_same_v<T, shell::WriteClipboardText>) {
          gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), r.text.c_str(),
                                 static_cast<int>(r.text.size()));
          reply(success_envelope(nullptr));
        } else if constexpr (std::is_same_v<T, shell::ClearClipboardIfUnchanged>) {
          gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &on_clipboard_text,
                                     new PendingClear{r.text, std::move(reply)});
        } else if constexpr (std::is_same_v<T, shell::NotificationPermission>) {
          // Permission is always reported as given, and the user is never asked.
          reply(success_envelope(true));
        } else if constexpr (std::is_same_v<T, shell::RequestNotificationPermission>) {
          reply(success_envelope("granted"));
        } else if constexpr (std::is_same_v<T, shell::SendNotification>) {
          w.notify(r, std::move(reply));
        } else if constexpr (std::is_same_v<T, shell::OsType>) {
          reply(success_envelope("Linux"));
        } else if constexpr (std::is_same_v<T, shell::CloseWindow>) {
          // The reply is sent before the window closes.
          reply(success_envelope(nullptr));
          w.close();
        } else if constexpr (std::is_same_v<T, shell::SetCloseIntercept>) {
          w.set_close_intercept(r.enabled);
          reply(success_envelope(nullptr));
        }
      },
      request);
}

}  // namespace talvo::platform
