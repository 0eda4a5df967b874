/*
 * Dispatches the page's host commands by name and checks their arguments. A bad argument gets a
 * failure envelope at once; otherwise the work is posted to the task pool, and the posted job
 * calls the reply when it ends. Downloads write either to a bare name inside the Downloads folder
 * or to a path taken from the save targets. Uploads register their id in a shared UploadRegistry,
 * which cancel_upload uses to stop them; the job frees the id when it settles.
 */
#include "bridge/command_table.hpp"

#include <cerrno>
#include <tuple>

#include "bridge/arguments.hpp"
#include "bridge/message.hpp"
#include "scope/local_file.hpp"

namespace talvo {

void CommandTable::invoke(std::string_view command, const nlohmann::json& args, CommandReply reply) {
  // Names are checked before the args type, so an unknown command is reported as not found even
  // when its args are malformed.
  const bool known = command == "download_file" || command == "download_files" || command == "allow_dir" ||
                     command == "set_badge" || command == "upload_file" || command == "cancel_upload";
  if (!known) return reply(failure_envelope("command " + std::string(command) + " not found"));
  if (!args.is_object()) {
    return reply(failure_envelope("invalid args for command " + std::string(command) + ": expected an object"));
  }
  if (command == "allow_dir") return allow_dir(args, std::move(reply));
  if (command == "set_badge") return set_badge(args, std::move(reply));
  if (command == "upload_file") return upload_file(args, std::move(reply));
  if (command == "cancel_upload") return cancel_upload(args, std::move(reply));
  // Only download_file and download_files reach this line. download_files writes into the
  // Downloads folder and download_file writes to a chosen path.
  download(command, args, command == "download_files", std::move(reply));
}

void CommandTable::download(std::string_view command, const nlohmann::json& args, bool into_downloads,
                            CommandReply reply) {
  auto url = required_string(args, command, "url");
  if (auto* error = std::get_if<ArgumentError>(&url)) return reply(failure_envelope(error->text));
  auto file_name = required_string(args, command, "fileName");
  if (auto* error = std::get_if<ArgumentError>(&file_name)) return reply(failure_envelope(error->text));
  std::string name = std::get<std::string>(std::move(file_name));
  // Names such as "../x" or "a/b" are refused before any request. The name is dumped with the
  // replace handler, so invalid UTF-8 in it cannot throw while the error text is built.
  if (into_downloads && !is_bare_file_name(name)) {
    return reply(failure_envelope("invalid file name for download_files: " +
                                  nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
  // The save-target check runs here, on the calling thread, before anything is posted.
  if (!into_downloads && !context_.save_targets.take(name)) {
    return reply(failure_envelope(std::string(kUnchosenPathText)));
  }

  OpenDestination open_destination;
  if (into_downloads) {
    // The folder is copied into the lambda. download_to calls the lambda only after headers
    // arrive, so an empty folder is reported only once the request has started.
    open_destination = [folder = context_.downloads_folder, name]() -> std::variant<UniqueFd, std::string> {
      if (folder.empty()) return std::string(kFileErrorPrefix) + "no Downloads folder";
      return open_destination_in(folder, name);
    };
  } else {
    open_destination = [path = std::filesystem::path(name)] { return open_destination_path(path); };
  }
  // events is captured by reference, so context_.events must outlive every posted job. The pool's
  // stop token reaches the transfer through on_progress, and the reply runs on the worker.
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
  // The flag is read from the key "rescursive" exactly as spelled here.
  auto recursive = required_bool(args, "allow_dir", "rescursive");
  if (auto* error = std::get_if<ArgumentError>(&recursive)) return reply(failure_envelope(error->text));
  const auto& path = std::get<std::string>(directory);
  context_.scope.allow_directory(path, std::get<bool>(recursive));
  // std::endl flushes out after each folder is printed.
  context_.out << path << std::endl;
  reply(success_envelope(nullptr));
}

void CommandTable::set_badge(const nlohmann::json& args, CommandReply reply) {
  auto count = required_count(args, "set_badge", "count", attention::LauncherEntry::kMaxCount);
  if (auto* error = std::get_if<ArgumentError>(&count)) return reply(failure_envelope(error->text));
  // Without a launcher the count is dropped, but the command still succeeds.
  if (context_.launcher != nullptr) context_.launcher->set_count(std::get<std::int64_t>(count));
  reply(success_envelope(nullptr));
}

namespace {

constexpr std::int64_t kLargestSize = 9007199254740991;  // the largest whole number a page's number holds
// 64 MiB is the largest chunkSize accepted.
constexpr std::int64_t kLargestChunk = 64LL * 1024 * 1024;
constexpr std::size_t kLongestUploadId = 128;

std::string invalid(std::string_view key, std::string_view expected) {
  return "invalid args " + std::string(key) + " for command upload_file: " + std::string(expected);
}

}  // namespace

void CommandTable::upload_file(const nlohmann::json& args, CommandReply reply) {
  constexpr std::string_view name = "upload_file";
  UploadRequest request;
  std::string id;
  std::string path;
  // All seven string fields are required and read in this order, so the first missing or ill-typed
  // one is the error reported.
  for (const auto& [key, target] : {std::pair<std::string_view, std::string*>{"uploadId", &id},
                                    {"path", &path},
                                    {"url", &request.url},
                                    {"accessToken", &request.access_token},
                                    {"fileName", &request.file_name},
                                    {"type", &request.type},
                                    {"identifier", &request.identifier}}) {
    auto value = required_string(args, name, key);
    if (auto* error = std::get_if<ArgumentError>(&value)) return reply(failure_envelope(error->text));
    *target = std::get<std::string>(std::move(value));
  }
  // Each count is range-checked before the cast, so the int64 value is never negative and its
  // uint64 copy is exact.
  for (const auto& [key, target, max] : {std::tuple<std::string_view, std::uint64_t*, std::int64_t>{"size", &request.size, kLargestSize},
                                         {"chunkSize", &request.chunk_size, kLargestChunk},
                                         {"totalChunks", &request.total_chunks, kLargestSize}}) {
    auto value = required_count(args, name, key, max);
    if (auto* error = std::get_if<ArgumentError>(&value)) return reply(failure_envelope(error->text));
    *target = static_cast<std::uint64_t>(std::get<std::int64_t>(value));
  }
  // The length counts bytes, not characters.
  if (id.empty() || id.size() > kLongestUploadId) {
    return reply(failure_envelope(invalid("uploadId", "expected 1 to 128 characters")));
  }
  if (request.size == 0) return reply(failure_envelope(invalid("size", "a file of 0 bytes cannot be uploaded")));
  if (request.chunk_size == 0) return reply(failure_envelope(invalid("chunkSize", "expected at least 1")));
  // chunk_count runs only after the zero checks, so it never sees a chunk size of 0. The page's
  // totalChunks must equal its result exactly.
  const std::uint64_t planned = chunk_count(request.size, request.chunk_size);
  if (request.total_chunks != planned) {
    return reply(failure_envelope(invalid("totalChunks", "expected " + std::to_string(planned) + " for size " +
                                                             std::to_string(request.size) + " and chunkSize " +
                                                             std::to_string(request.chunk_size) + ", got " +
                                                             std::to_string(request.total_chunks))));
  }
  // storedChunks is optional. When present it is checked against total_chunks, and any error text
  // is sent back as it stands.
  if (const auto stored = args.find("storedChunks"); stored != args.end()) {
    auto runs = stored_chunk_runs(*stored, request.total_chunks);
    if (auto* error = std::get_if<std::string>(&runs)) return reply(failure_envelope(*error));
    request.stored = std::get<std::vector<ChunkRun>>(std::move(runs));
  }
  std::stop_source cancel;
  // The id is registered before posting, on the calling thread. When begin returns false, the
  // reply says the upload is already running.
  if (!uploads_->begin(id, cancel)) return reply(failure_envelope("upload " + id + " is already running"));

  // uploads is the shared_ptr, which keeps the registry alive for the job. scope and events are
  // references that must outlive it. targets is copied and called on the worker.
  context_.pool.post([&events = context_.events, &scope = context_.scope, targets = context_.upload_targets,
                      limits = context_.upload_limits, uploads = uploads_, id = std::move(id), path = std::move(path),
                      request = std::move(request), cancel, reply = std::move(reply)](std::stop_token pool_stop) {
    // The pool's stop is forwarded into cancel, so upload_chunks watches one token for both the
    // pool stopping and cancel_upload.
    const std::stop_callback closing(pool_stop, [cancel]() mutable { cancel.request_stop(); });
    // settle is the job's only exit. It frees the id before replying, so a page that retries as
    // soon as it gets the reply is not refused as already running.
    const auto settle = [&](std::optional<std::string> error) {
      uploads->end(id);
      reply(error ? failure_envelope(*error) : success_envelope(nullptr));
    };
    if (!targets || !targets().permits(request.url)) return settle(std::string(kUploadTargetText));
    auto opened = open_scoped_path(path, scope);
    if (auto* refusal = std::get_if<LocalFileRefusal>(&opened)) {
      // A 403 refusal means the path is outside the scope; every other refusal is reported as a
      // missing file.
      return settle(refusal->status == 403 ? std::string(kUploadScopeText) : file_error_text(ENOENT));
    }
    const auto& file = std::get<OpenedLocalFile>(opened);
    // The size on disk must equal the page's size, so the chunk count checked above also fits the
    // file.
    if (file.size != request.size) {
      return settle(std::string(kFileErrorPrefix) + "the file holds " + std::to_string(file.size) + " bytes, not " +
                    std::to_string(request.size));
    }
    const auto report = [&](const UploadProgress& progress) {
      events.emit("upload://progress", {{"uploadId", id},
                                        {"stored", progress.stored},
                                        {"sending", progress.sending},
                                        {"total", progress.total}});
    };
    // file.fd stays owned by opened, which lives until upload_chunks has returned.
    settle(upload_chunks(file.fd.get(), request, report, cancel.get_token(), limits));
  });
}

void CommandTable::cancel_upload(const nlohmann::json& args, CommandReply reply) {
  auto id = required_string(args, "cancel_upload", "uploadId");
  if (auto* error = std::get_if<ArgumentError>(&id)) return reply(failure_envelope(error->text));
  // The reply is success whatever cancel did with the id.
  uploads_->cancel(std::get<std::string>(id));
  reply(success_envelope(nullptr));
}

}  // namespace talvo
