#pragma once
#include <filesystem>
#include <functional>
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
};

inline constexpr std::string_view kUnchosenPathText =
    "download_file writes only to a path chosen in the save dialog";

// The host commands: download_file, download_files, allow_dir and set_badge.
class CommandTable {
 public:
  explicit CommandTable(CommandContext context) : context_(context) {}

  void invoke(std::string_view command, const nlohmann::json& args, CommandReply reply);

 private:
  void download(std::string_view command, const nlohmann::json& args, bool into_downloads, CommandReply reply);
  void allow_dir(const nlohmann::json& args, CommandReply reply);
  void set_badge(const nlohmann::json& args, CommandReply reply);

  CommandContext context_;
};

}  // namespace talvo
