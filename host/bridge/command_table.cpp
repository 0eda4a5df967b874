#include "bridge/command_table.hpp"

#include "bridge/arguments.hpp"
#include "bridge/message.hpp"

namespace talvo {

void CommandTable::invoke(std::string_view command, const nlohmann::json& args, CommandReply reply) {
  const bool known = command == "download_file" || command == "download_files" || command == "allow_dir" ||
                     command == "set_badge";
  if (!known) return reply(failure_envelope("command " + std::string(command) + " not found"));
  if (!args.is_object()) {
    return reply(failure_envelope("invalid args for command " + std::string(command) + ": expected an object"));
  }
  if (command == "allow_dir") return allow_dir(args, std::move(reply));
  if (command == "set_badge") return set_badge(args, std::move(reply));
  download(command, args, command == "download_files", std::move(reply));
}

void CommandTable::download(std::string_view command, const nlohmann::json& args, bool into_downloads,
                            CommandReply reply) {
  auto url = required_string(args, command, "url");
  if (auto* error = std::get_if<ArgumentError>(&url)) return reply(failure_envelope(error->text));
  auto file_name = required_string(args, command, "fileName");
  if (auto* error = std::get_if<ArgumentError>(&file_name)) return reply(failure_envelope(error->text));
  std::string name = std::get<std::string>(std::move(file_name));
  if (into_downloads && !is_bare_file_name(name)) {
    return reply(failure_envelope("invalid file name for download_files: " +
                                  nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
  if (!into_downloads && !context_.save_targets.take(name)) {
    return reply(failure_envelope(std::string(kUnchosenPathText)));
  }

  OpenDestination open_destination;
  if (into_downloads) {
    open_destination = [folder = context_.downloads_folder, name]() -> std::variant<UniqueFd, std::string> {
      if (folder.empty()) return std::string(kFileErrorPrefix) + "no Downloads folder";
      return open_destination_in(folder, name);
    };
  } else {
    open_destination = [path = std::filesystem::path(name)] { return open_destination_path(path); };
  }
  context_.pool.post([&events = context_.events, url = std::get<std::string>(std::move(url)),
                      open_destination = std::move(open_destination), limits = context_.limits,
                      reply = std::move(reply)](std::stop_token stop) {
    const auto report = [&events](std::uint64_t progress, std::uint64_t total) {
      events.emit("download://progress", {{"progress", progress}, {"total", total}});
    };
    const auto error = download_to(url, open_destination, report, stop, limits);
    reply(error ? failure_envelope(*error) : success_envelope(nullptr));
  });
}

void CommandTable::allow_dir(const nlohmann::json& args, CommandReply reply) {
  auto directory = required_string(args, "allow_dir", "directory");
  if (auto* error = std::get_if<ArgumentError>(&directory)) return reply(failure_envelope(error->text));
  auto recursive = required_bool(args, "allow_dir", "rescursive");
  if (auto* error = std::get_if<ArgumentError>(&recursive)) return reply(failure_envelope(error->text));
  const auto& path = std::get<std::string>(directory);
  context_.scope.allow_directory(path, std::get<bool>(recursive));
  context_.out << path << std::endl;
  reply(success_envelope(nullptr));
}

void CommandTable::set_badge(const nlohmann::json& args, CommandReply reply) {
  auto count = required_count(args, "set_badge", "count", attention::LauncherEntry::kMaxCount);
  if (auto* error = std::get_if<ArgumentError>(&count)) return reply(failure_envelope(error->text));
  if (context_.launcher != nullptr) context_.launcher->set_count(std::get<std::int64_t>(count));
  reply(success_envelope(nullptr));
}

}  // namespace talvo
