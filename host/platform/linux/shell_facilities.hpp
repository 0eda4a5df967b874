#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "bridge/command_table.hpp"
#include "scope/file_scope.hpp"
#include "shell/shell_request.hpp"

namespace talvo::platform {

struct ShellWindow {
  GtkWindow* window;
  const KnownFolders& folders;
  std::function<void(bool)> set_close_intercept;
  std::function<void()> close;
};

// Carries out one shell facility on the main thread; `reply` gets the envelope, perhaps later.
void perform_shell_request(const shell::Request& request, ShellWindow& window, CommandReply reply);

}  // namespace talvo::platform
