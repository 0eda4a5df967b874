#pragma once
#include <gtk/gtk.h>

#include <functional>

#include <string_view>

#include "bridge/command_table.hpp"
#include "download/save_targets.hpp"
#include "scope/file_scope.hpp"
#include "shell/shell_request.hpp"

namespace talvo::platform {

struct ShellWindow {
  GtkWindow* window;
  const KnownFolders& folders;
  SaveTargets& save_targets;  // every path the save dialog returns is granted here
  std::function<void(bool)> set_close_intercept;
  std::function<void()> close;
  std::function<void(const shell::SendNotification&, CommandReply)> notify;
};

// Hands an http(s) URL to the default browser, or an existing folder to the file manager; anything
// else is refused. Main thread. TALVO_OPEN_COMMAND, when set, names a program run with the URI as its
// only argument instead (tests observe what would have been opened).
void open_with_system(std::string_view target, CommandReply reply);

// Carries out one shell facility on the main thread; `reply` gets the envelope, perhaps later.
void perform_shell_request(const shell::Request& request, ShellWindow& window, CommandReply reply);

}  // namespace talvo::platform
