#include "vault_storage/chunk_storage.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "content/content_store.hpp"
#include "vault/processing.hpp"
#include "vault/threat_scan.hpp"
#include "vault_storage/chunk_plan.hpp"
#include "vault_storage/multipart.hpp"
#include "vault_storage/staging_files.hpp"

namespace talvo {
namespace {

using nlohmann::json;
using namespace vault;

constexpr std::size_t kMaxMissingListed = 20;
// Uploads sending chunks at once are few (the client runs four transfers); the rest reopen.
constexpr std::size_t kOpenStagingFiles = 32;

struct Upload {
  std::int64_t chunk_size = 0;
  std::int64_t total_chunks = 0;
  std::int64_t received_chunks = 0;
};

// A chunk parameter from the query, else from the form field of the same name.
std::int64_t chunk_parameter(const RequestContext& call, const std::vector<FormPart>& parts, const char* name) {
  std::optional<std::string> text = call.query(name);
  if (!text) {
    for (const FormPart& part : parts) {
      if (part.name == name && !part.filename) text = std::string(part.body);
    }
  }
  std::int64_t value = -1;
  if (text && !text->empty() && text->size() <= 18) {
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) value = -1;
  }
  if (value < 0) throw_invalid_request(std::string("`") + name + "` must be a whole number.");
  return value;
}

[[noreturn]] void refuse_incomplete(const std::vector<std::int64_t>& missing, const std::string& message) {
  throw ApiError(409, "upload-incomplete", message, {{"missing_chunks", missing}});
}

[[noreturn]] void refuse_complete() {
  throw ApiError(409, "upload-already-complete", "The contents of this file are already complete.");
}

// Each chunk was scanned as it arrived; what is left are the seams between chunks.
bool seams_hold_signature(const ContentStore& contents, const std::string& storage_key, const Upload& upload) {
  const std::uint64_t reach = kTestSignature.size() - 1;
  for (std::int64_t seam = 1; seam < upload.total_chunks; ++seam) {
    const auto at = static_cast<std::uint64_t>(seam * upload.chunk_size);
    const std::uint64_t from = at > reach ? at - reach : 0;
    if (holds_test_signature(contents.read_staging(storage_key, from, static_cast<std::size_t>(at + reach - from)))) {
      return true;
    }
  }
  return false;
}

class ChunkRoutes {
 public:
  ChunkRoutes(ServiceContext& context, std::shared_ptr<StorageTarget> target)
      : context_(context),
        store_(context.store),
        target_(std::move(target)),
        uploads_(target_->uploads_table()),
        chunks_(target_->chunks_table()),
        contents_(context.config.data_dir),
        staging_(contents_, kOpenStagingFiles) {}

  // The chunk's bytes are written on a worker (a megabyte through the page cache, and a stall when
  // the disk falls behind); the store records the chunk on the I/O thread once they are down.
  void receive_chunk(RequestContext& call, Reply reply) {
    const StoredUpload file = target_->require_own(call);
    if (file.contents_complete || completing(file.file_id)) refuse_complete();
    const auto parts = parse_form_data(call.request().header("content-type"), call.request().body);
    if (!parts) throw_invalid_request("The request body must be multipart form data.");
    const FormPart* data = nullptr;
    for (const FormPart& part : *parts) {
      if (part.name == "file") data = &part;
    }
    if (!data) throw_invalid_request("The form part `file` with the chunk's bytes is missing.");

    const ChunkDescription chunk{
        chunk_parameter(call, *parts, "resumableChunkNumber"),
        chunk_parameter(call, *parts, "resumableChunkSize"),
        chunk_parameter(call, *parts, "resumableCurrentChunkSize"),
        chunk_parameter(call, *parts, "resumableTotalSize"),
        chunk_parameter(call, *parts, "resumableTotalChunks"),
    };
    const auto placed = place_chunk(chunk, file.size);
    if (const auto* reason = std::get_if<std::string>(&placed)) throw_invalid_request(*reason);
    const ChunkPlacement placement = std::get<ChunkPlacement>(placed);
    if (data->body.size() != placement.length) {
      throw_invalid_request("The chunk holds " + std::to_string(data->body.size()) + " bytes instead of " +
                            std::to_string(placement.length) + ".");
    }
    // The first chunk fixes the chunk size, before any bytes land, so chunks in flight agree on it.
    const Upload upload = find_or_start_upload(file.file_id, chunk);
    if (upload.chunk_size != chunk.chunk_size) {
      throw_invalid_request("resumableChunkSize must stay " + std::to_string(upload.chunk_size) +
                            " for every chunk of this file.");
    }

    const auto staging = staging_.open(file.storage_key);
    ++activity_[file.file_id].writes;
    // The body stays alive until the answer: it belongs to the request.
    offload(
        context_.disk, context_.scheduler,
        [staging, bytes = data->body, offset = placement.offset] {
          write_at(staging->get(), offset, bytes);
          return holds_test_signature(bytes);
        },
        [this, reply, file_id = file.file_id, number = chunk.number, length = placement.length,
         total = chunk.total_chunks](Outcome<bool> written) {
          if (const auto it = activity_.find(file_id); --it->second.writes == 0 && !it->second.completing) {
            activity_.erase(it);
          }
          reply([&] {
            // The bytes land before the chunk is recorded, so a recorded chunk is always on disk.
            const std::int64_t received = record_chunk(file_id, number, length, written.get());
            return Response::json(200, {{"file_id", file_id},
                                        {"chunk_number", number},
                                        {"received_chunks", received},
                                        {"total_chunks", total}});
          });
        });
  }

  // What has arrived of the caller's upload, so that a client that lost count (a restart) sends only
  // the rest. Chunks still being written are not listed yet: sent again, they replace their copy.
  Response status(RequestContext& call) {
    const StoredUpload file = target_->require_own(call);
    json answer = {{"file_id", file.file_id},
                   {"contents_complete", file.contents_complete},
                   {"chunk_size", nullptr},
                   {"total_chunks", nullptr},
                   {"received_chunks", 0},
                   {"received", json::array()}};
    if (file.contents_complete) return Response::json(200, answer);
    const auto upload = find_upload(file.file_id);
    if (!upload) return Response::json(200, answer);
    answer["chunk_size"] = upload->chunk_size;
    answer["total_chunks"] = upload->total_chunks;
    answer["received_chunks"] = upload->received_chunks;
    // As runs of consecutive numbers, [first, last]: an upload cut short is one or two runs.
    json& runs = answer["received"];
    Statement s = store_.prepare("SELECT chunk_number FROM " + chunks_ + " WHERE file_id = ?1 ORDER BY chunk_number");
    s.bind(1, file.file_id);
    std::int64_t first = -1;
    std::int64_t last = -1;
    while (s.step()) {
      const std::int64_t number = s.integer(0);
      if (first >= 0 && number == last + 1) {
        last = number;
        continue;
      }
      if (first >= 0) runs.push_back({first, last});
      first = last = number;
    }
    if (first >= 0) runs.push_back({first, last});
    return Response::json(200, answer);
  }

  // Flushing the assembled file to disk runs on a worker; a complete repeated meanwhile waits for
  // the same answer.
  void complete(RequestContext& call, Reply reply) {
    const StoredUpload file = target_->require_own(call);
    // A repeated complete (its answer lost on the way) gets the same answer.
    if (file.contents_complete) return reply(completed_answer(file));
    if (completing(file.file_id)) return activity_[file.file_id].waiting.push_back(reply);
    const auto upload = find_upload(file.file_id);
    if (!upload) refuse_incomplete({}, "No chunk of this file has arrived.");
    if (upload->received_chunks < upload->total_chunks) {
      refuse_incomplete(missing_chunks(file.file_id, *upload), "Some chunks of this file have not arrived.");
    }
    if (activity_.count(file.file_id)) refuse_incomplete({}, "Some chunks of this file are still being written.");
    const bool flagged = any_chunk_flagged(file.file_id);
    staging_.close(file.storage_key);
    Activity& activity = activity_[file.file_id];
    activity.completing = true;
    activity.waiting.push_back(reply);
    offload(
        context_.disk, context_.scheduler,
        [contents = contents_, key = file.storage_key, upload = *upload, flagged] {
          const bool threat = flagged || seams_hold_signature(contents, key, upload);
          contents.commit_staging(key, ContentArea::Vault, key);
          return threat;
        },
        [this, file_id = file.file_id, key = file.storage_key,
         what = "PUT " + call.request().path](Outcome<bool> committed) {
          Response answer;
          try {
            answer = record_completion(file_id, key, committed.get());
          } catch (...) {
            answer = answer_for_current_exception(what);
          }
          const std::vector<Reply> waiting = std::move(activity_[file_id].waiting);
          activity_.erase(file_id);
          for (const Reply& waiter : waiting) waiter(answer);
        });
  }

  // Uploads that saw no chunk for a day are given up: their records and staged parts go (a client
  // that comes back later finds nothing received and starts again), and so does any staged file
  // that no upload owns. The listing is made here, the removals on a worker; then the next sweep
  // is planned.
  void sweep_abandoned() {
    const Clock::time_point cutoff = context_.clock.now() - kAbandonedUploadAge;
    const std::string cutoff_text = iso8601(cutoff);
    std::vector<std::pair<std::string, std::string>> abandoned;  // file id, storage key
    std::set<std::string> kept;                                  // staging names of live uploads
    {
      Statement s = store_.prepare("SELECT u.file_id, f.storage_key, f.date_activity FROM " + uploads_ + " u JOIN " +
                                   std::string(target_->files_table()) + " f USING (file_id)");
      while (s.step()) {
        const bool idle = s.text(2) < cutoff_text && !activity_.count(s.text(0));
        if (idle) abandoned.emplace_back(s.text(0), s.text(1));
        else kept.insert(contents_.staging_path(s.text(1)).filename().string());
      }
    }
    store_.transaction([&] {
      for (const auto& [file_id, key] : abandoned) {
        store_.prepare("DELETE FROM " + uploads_ + " WHERE file_id = ?1").bind(1, file_id).run();
      }
    });
    for (const auto& [file_id, key] : abandoned) staging_.close(key);
    offload(
        context_.workers, context_.scheduler,
        [staging = contents_.staging_dir(), kept = std::move(kept), cutoff] {
          namespace fs = std::filesystem;
          std::error_code error;
          for (const fs::directory_entry& entry : fs::directory_iterator(staging, error)) {
            std::error_code ignored;
            if (!entry.is_regular_file(ignored) || kept.count(entry.path().filename().string())) continue;
            const auto written = entry.last_write_time(ignored);
            if (!ignored && std::chrono::file_clock::to_sys(written) < cutoff) fs::remove(entry.path(), ignored);
          }
        },
        [this](Outcome<void> swept) {
          try {
            swept.get();
          } catch (const std::exception& error) {
            std::cerr << "sweep of abandoned uploads failed: " << error.what() << '\n';
          }
          context_.scheduler.after(kAbandonedUploadSweepInterval, [this] { sweep_abandoned(); });
        });
  }

 private:
  struct Activity {
    int writes = 0;  // chunks being written
    bool completing = false;
    std::vector<Reply> waiting;  // completes to answer once the file is in place
  };

  [[nodiscard]] bool completing(const std::string& file_id) const {
    const auto it = activity_.find(file_id);
    return it != activity_.end() && it->second.completing;
  }

  static Response completed_answer(const StoredUpload& file) {
    json answer = {{"file_id", file.file_id}, {"storage_key", file.storage_key}, {"size", file.size}};
    if (file.correlation_id) answer["correlation_id"] = *file.correlation_id;
    return Response::json(200, answer);
  }

  // The contents are in place: the record says so, or, should it be gone or the store fail, the
  // contents go back where they were (a deleted file's bytes are removed).
  Response record_completion(const std::string& file_id, const std::string& key, bool threat) {
    auto file = target_->find(file_id);
    if (!file || file->removed) {
      FileRow gone;
      gone.storage_key = key;
      remove_stored_bytes_later(context_, gone);
      throw ApiError(404, "file-not-found", "There is no such file.");
    }
    try {
      store_.transaction([&] {
        store_.prepare("DELETE FROM " + uploads_ + " WHERE file_id = ?1").bind(1, file_id).run();
        target_->contents_stored(file_id, threat);
      });
    } catch (...) {
      std::error_code ignored;
      std::filesystem::rename(contents_.path_of(ContentArea::Vault, key), contents_.staging_path(key), ignored);
      throw;
    }
    return completed_answer(*file);
  }

  std::optional<Upload> find_upload(const std::string& file_id) {
    Statement s =
        store_.prepare("SELECT chunk_size, total_chunks, received_chunks FROM " + uploads_ + " WHERE file_id = ?1");
    s.bind(1, file_id);
    if (!s.step()) return std::nullopt;
    return Upload{s.integer(0), s.integer(1), s.integer(2)};
  }

  Upload find_or_start_upload(const std::string& file_id, const ChunkDescription& chunk) {
    if (auto upload = find_upload(file_id)) return *upload;
    store_.prepare("INSERT INTO " + uploads_ + " (file_id, chunk_size, total_chunks) VALUES (?1, ?2, ?3)")
        .bind(1, file_id)
        .bind(2, chunk.chunk_size)
        .bind(3, chunk.total_chunks)
        .run();
    return Upload{chunk.chunk_size, chunk.total_chunks, 0};
  }

  // Records one chunk whose bytes are on disk; the number of distinct chunks received so far.
  // Only rows of this upload and chunk are touched, so a chunk costs the same at any point.
  std::int64_t record_chunk(const std::string& file_id, std::int64_t number, std::uint64_t length,
                            bool holds_signature) {
    return store_.transaction([&] {
      // Completed (or abandoned) while the bytes were being written.
      if (!find_upload(file_id)) refuse_complete();
      store_
          .prepare("INSERT OR IGNORE INTO " + chunks_ +
                   " (file_id, chunk_number, byte_size, holds_signature) VALUES (?1, ?2, ?3, ?4)")
          .bind(1, file_id)
          .bind(2, number)
          .bind(3, static_cast<std::int64_t>(length))
          .bind(4, holds_signature)
          .run();
      if (store_.changes() == 1) {
        store_.prepare("UPDATE " + uploads_ + " SET received_chunks = received_chunks + 1 WHERE file_id = ?1")
            .bind(1, file_id)
            .run();
      } else {
        // A repeated chunk replaces its copy.
        store_
            .prepare("UPDATE " + chunks_ +
                     " SET byte_size = ?3, holds_signature = ?4 WHERE file_id = ?1 AND chunk_number = ?2")
            .bind(1, file_id)
            .bind(2, number)
            .bind(3, static_cast<std::int64_t>(length))
            .bind(4, holds_signature)
            .run();
      }
      store_.prepare("UPDATE " + std::string(target_->files_table()) + " SET date_activity = ?2 WHERE file_id = ?1")
          .bind(1, file_id)
          .bind(2, iso8601(context_.clock.now()))
          .run();
      return find_upload(file_id)->received_chunks;
    });
  }

  // The first few chunk numbers that have not arrived.
  std::vector<std::int64_t> missing_chunks(const std::string& file_id, const Upload& upload) {
    std::vector<std::int64_t> missing;
    Statement s = store_.prepare("SELECT chunk_number FROM " + chunks_ + " WHERE file_id = ?1 ORDER BY chunk_number");
    s.bind(1, file_id);
    std::int64_t expected = 1;
    while (missing.size() < kMaxMissingListed && s.step()) {
      const std::int64_t number = s.integer(0);
      for (; expected < number && missing.size() < kMaxMissingListed; ++expected) missing.push_back(expected);
      expected = std::max(expected, number + 1);
    }
    for (; expected <= upload.total_chunks && missing.size() < kMaxMissingListed; ++expected) {
      missing.push_back(expected);
    }
    return missing;
  }

  bool any_chunk_flagged(const std::string& file_id) {
    Statement s = store_.prepare("SELECT 1 FROM " + chunks_ + " WHERE file_id = ?1 AND holds_signature = 1");
    s.bind(1, file_id);
    return s.step();
  }

  ServiceContext& context_;
  Store& store_;
  std::shared_ptr<StorageTarget> target_;
  std::string uploads_;  // table names of the target's upload bookkeeping (ours, never a caller's)
  std::string chunks_;
  ContentStore contents_;
  StagingFiles staging_;
  std::unordered_map<std::string, Activity> activity_;  // by file id, only while there is some
};

}  // namespace

void register_chunk_storage(Router& router, ServiceContext& context, const std::string& prefix,
                            const std::string& file_path, std::shared_ptr<StorageTarget> target) {
  auto routes = std::make_shared<ChunkRoutes>(context, std::move(target));
  routes->sweep_abandoned();
  auto route = member_handlers(routes);
  // The client sends the chunk path with a trailing slash and the complete path without one (the
  // vault) or with one (conversations); both spellings are accepted for each.
  router.under(prefix)
      .add_async("POST", file_path + "/contents/", Access::User, route(&ChunkRoutes::receive_chunk), kChunkBodyLimit)
      .add_async("POST", file_path + "/contents", Access::User, route(&ChunkRoutes::receive_chunk), kChunkBodyLimit)
      .add("GET", file_path + "/contents/", Access::User, route(&ChunkRoutes::status))
      .add("GET", file_path + "/contents", Access::User, route(&ChunkRoutes::status))
      .add_async("PUT", file_path + "/complete", Access::User, route(&ChunkRoutes::complete))
      .add_async("PUT", file_path + "/complete/", Access::User, route(&ChunkRoutes::complete));
}

}  // namespace talvo
