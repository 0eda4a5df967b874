#pragma once
// The platform seam: everything that touches the windowing toolkit and the web view lives behind this
// header. One backend per platform is compiled in (linux/: GTK 3 + WebKitGTK 4.1).
#include <filesystem>
#include <memory>
#include <string>

#include "assets/asset_table.hpp"
#include "attention/session_bus.hpp"
#include "bridge/command_table.hpp"
#include "bridge/event_sink.hpp"
#include "scope/file_scope.hpp"

namespace talvo::platform {

struct WindowSettings {
  std::string start_url;                 // the embedded bundle's entry, or the development server
  std::string app_origin;                // the only origin that gets the bridge and CORS answers
  std::filesystem::path web_data_dir;    // the web view's persistent user-data folder
  bool automation = false;               // let WebDriver drive this window
  bool exit_after_load = false;          // quit once the first page has loaded (start-up benchmark)
};

// What the window answers requests from. The window keeps a copy of this bundle of references; the
// objects referred to are owned by the caller and outlive run().
struct WindowServices {
  const AssetTable& assets;
  const FileScope& scope;
  CommandTable& commands;
  const KnownFolders& folders;
  SaveTargets& save_targets;  // the save dialog's answers, which download_file may write to
};

class Desktop {
 public:
  // Connects to the display; nullptr, with the toolkit's diagnostic, when that is impossible.
  static std::unique_ptr<Desktop> open(int& argc, char**& argv, std::string& diagnostic);
  virtual ~Desktop() = default;

  // The user's folders as the desktop names them; `app_data` is the application's data folder.
  virtual KnownFolders known_folders(const std::filesystem::path& app_data) const = 0;

  // Thread-safe; delivers to the page of the window once it exists.
  virtual EventSink& events() = 0;

  // The desktop's session bus (launcher count, notifications). Main thread.
  virtual attention::SessionBus& session_bus() = 0;

  // Creates the hidden main window and its web view and starts loading; false with a diagnostic.
  // `services` is copied (its referents must outlive run()).
  virtual bool create_window(const WindowSettings& settings, const WindowServices& services,
                             std::string& diagnostic) = 0;

  // Runs the event loop until the window is closed.
  virtual void run() = 0;
};

}  // namespace talvo::platform
