// talvo: the desktop host. One window with a web view showing the embedded interface bundle.
#include <curl/curl.h>
#include <glib.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>

#include "app/cli.hpp"
#include "app/description.hpp"
#include "assets/embedded_table.hpp"
#include "attention/launcher_entry.hpp"
#include "bridge/command_table.hpp"
#include "download/task_pool.hpp"
#include "platform/desktop.hpp"
#include "scope/file_scope.hpp"
#include "upload/upload.hpp"

namespace {

// Start-up failures after the options were parsed end with status 1, while usage errors return 2
// before this is reached.
int fail(const std::string& diagnostic) {
  std::cerr << "talvo: " << diagnostic << "\n" << talvo::app::kFatalMessage << std::endl;
  return 1;
}

// Uploads go to the storage services named by the settings of the bundle the window shows: the
// embedded one's, or, under --dev-url, the development server's (fetched once it answers).
std::function<talvo::UploadTargets()> upload_targets_of(const std::optional<std::string>& dev_url) {
  using talvo::UploadTargets;
  if (!dev_url) {
    const auto settings = talvo::lookup_asset(talvo::bundle_assets(), talvo::kHostSettingsAsset);
    const UploadTargets targets =
        settings ? UploadTargets::from_settings(std::string_view(reinterpret_cast<const char*>(settings->data()),
                                                                 settings->size()))
                 : UploadTargets();
    // Without --dev-url the settings are parsed once, here, and every call returns the same copy;
    // a bundle with no settings asset gives default targets.
    return [targets] { return targets; };
  }
  // Shared through the returned function, so every copy of it sees one cache; the mutex lets
  // concurrent callers wait for a single fetch.
  struct Cache {
    std::mutex mutex;
    std::optional<UploadTargets> targets;
  };
  return [cache = std::make_shared<Cache>(), url = *talvo::app::http_origin(*dev_url) + std::string(talvo::kHostSettingsAsset)] {
    std::lock_guard lock(cache->mutex);
    if (!cache->targets) {
      // Only a successful fetch is stored: after a failure the cache stays empty, the defaults are
      // returned, and the next call fetches again.
      if (const auto text = talvo::fetch_small_text(url)) cache->targets = UploadTargets::from_settings(*text);
    }
    return cache->targets.value_or(UploadTargets());
  };
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talvo;
  const char* env_dev_url = std::getenv("TALVO_DEV_URL");
  // argv[0] is left out; the TALVO_DEV_URL variable is handed over alongside the arguments, and
  // parse_options decides how the two combine.
  auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc),
                                   env_dev_url != nullptr ? std::optional<std::string>(env_dev_url) : std::nullopt);
  if (auto* error = std::get_if<app::UsageError>(&parsed)) {
    std::cerr << "talvo: " << error->text << "\n" << app::kUsage;
    return 2;
  }
  const auto& options = std::get<app::Options>(parsed);
  if (options.help) {
    std::cout << app::kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << app::kProductName << " " << app::kVersion << "\n";
    return 0;
  }

  // Set up before any window or worker thread exists, as libcurl's global initialisation must be.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::string diagnostic;
  auto desktop = platform::Desktop::open(argc, argv, diagnostic);
  if (!desktop) return fail(diagnostic);

  // A given --data-dir is made absolute against the current directory; otherwise the user data
  // folder plus the application identifier is used.
  const std::filesystem::path app_data =
      options.data_dir ? std::filesystem::absolute(*options.data_dir)
                       : std::filesystem::path(g_get_user_data_dir()) / app::kIdentifier;
  const KnownFolders folders = desktop->known_folders(app_data);
  FileScope scope(initial_scope_entries(folders));
  TaskPool pool(8);
  SaveTargets save_targets;
  attention::LauncherEntry launcher(desktop->session_bus(), app::kIdentifier);
  // upload_targets is left empty here and filled on the next line.
  CommandContext context{desktop->events(), scope, pool, folders.download, std::cout, save_targets, {}, &launcher};
  context.upload_targets = upload_targets_of(options.dev_url);
  CommandTable commands(std::move(context));

  platform::WindowSettings settings;
  settings.start_url = options.dev_url.value_or(app::kStartUrl);
  // The app origin follows the bundle that is shown, so the development server's origin gets the
  // bridge and the CORS answers under --dev-url.
  settings.app_origin = options.dev_url ? *app::http_origin(*options.dev_url) : app::kAssetOrigin;
  settings.web_data_dir = app_data / "webview";
  settings.automation = options.automation;
  settings.exit_after_load = options.exit_after_load;
  // Named, so it outlives run(): the window answers every request of the main loop from it.
  const platform::WindowServices services{bundle_assets(), scope, commands, folders, save_targets};
  if (!desktop->create_window(settings, services, diagnostic)) return fail(diagnostic);
  desktop->run();
  return 0;
}
