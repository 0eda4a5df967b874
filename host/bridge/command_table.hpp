#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "attention/launcher_entry.hpp"
#include "bridge/event_sink.hpp"
#include "download/download.hpp"
#include "download/save_targets.hpp"
#include "download/task_pool.hpp"
#include "scope/file_scope.hpp"
#include "upload/upload.hpp"

namespace talvo {

// Settles one invoke with an envelope (see bridge/message.hpp). May be called from a worker thread,
// exactly once.
using CommandReply = std::function<void(std::string envelope)>;

struct CommandContext {
  EventSink& events;
  FileScope& scope;
  TaskPool& pool;
  std::filesystem::path downloads_folder;  // empty when it cannot be determined
  std::ostream& out;                       // allow_dir prints each folder here
  SaveTargets& save_targets;               // the only paths download_file may write to
  DownloadLimits limits{};
  attention::LauncherEntry* launcher = nullptr;  // where set_badge puts the count; none: it goes nowhere
  // The storage services upload_file may send to, asked for on a worker at each upload (the development
  // server's settings are fetched); none: every upload is refused.
  std::function<UploadTargets()> upload_targets{};
  UploadLimits upload_limits{};
};

inline constexpr std::string_view kUnchosenPathText =
    "download_file writes only to a path chosen in the save dialog";
inline constexpr std::string_view kUploadTargetText = "upload_file sends only to the storage services of this build";
inline constexpr std::string_view kUploadScopeText = "upload_file reads only files inside the file-system scope";

// The host commands: download_file, download_files, allow_dir, set_badge, upload_file and cancel_upload.
class CommandTable {
 public:
  explicit CommandTable(CommandContext context)
      : context_(std::move(context)), uploads_(std::make_shared<UploadRegistry>()) {}

  void invoke(std::string_view command, const nlohmann::json& args, CommandReply reply);

 private:
  void download(std::string_view command, const nlohmann::json& args, bool into_downloads, CommandReply reply);
  void allow_dir(const nlohmann::json& args, CommandReply reply);
  void set_badge(const nlohmann::json& args, CommandReply reply);
  void upload_file(const nlohmann::json& args, CommandReply reply);
  void cancel_upload(const nlohmann::json& args, CommandReply reply);

  CommandContext context_;
  std::shared_ptr<UploadRegistry> uploads_;
};

}  // namespace talvo
