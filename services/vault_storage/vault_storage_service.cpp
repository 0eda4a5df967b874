#include "vault_storage/vault_storage_service.hpp"

#include <algorithm>
#include <charconv>
#include <memory>

#include <nlohmann/json.hpp>

#include "content/content_store.hpp"
#include "vault/processing.hpp"
#include "vault/threat_scan.hpp"
#include "vault/vault_records.hpp"
#include "vault_storage/chunk_plan.hpp"
#include "vault_storage/multipart.hpp"

namespace talvo {
namespace {

using nlohmann::json;
using namespace vault;

constexpr std::size_t kMaxMissingListed = 20;

struct Upload {
  std::int64_t chunk_size = 0;
  std::int64_t total_chunks = 0;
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

class StorageRoutes {
 public:
  explicit StorageRoutes(ServiceContext& context)
      : context_(context), store_(context.store), contents_(context.config.data_dir) {}

  Response receive_chunk(RequestContext& call) {
    FileRow file = require_own_file(store_, call.param("file_id"), call.user_id());
    if (file.contents_complete) {
      throw ApiError(409, "upload-already-complete", "The contents of this file are already complete.");
    }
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

    const auto upload = find_upload(file.file_id);
    if (upload && upload->chunk_size != chunk.chunk_size) {
      throw_invalid_request("resumableChunkSize must stay " + std::to_string(upload->chunk_size) +
                            " for every chunk of this file.");
    }
    // The bytes land before the chunk is recorded, so a recorded chunk is always on disk.
    contents_.write_staging(file.storage_key, placement.offset, data->body);
    std::int64_t received = 0;
    store_.transaction([&] {
      if (!upload) {
        store_.prepare("INSERT INTO vault_uploads (file_id, chunk_size, total_chunks) VALUES (?1, ?2, ?3)")
            .bind(1, file.file_id)
            .bind(2, chunk.chunk_size)
            .bind(3, chunk.total_chunks)
            .run();
      }
      store_
          .prepare(
              "INSERT OR REPLACE INTO vault_upload_chunks (file_id, chunk_number, byte_size, holds_signature) "
              "VALUES (?1, ?2, ?3, ?4)")
          .bind(1, file.file_id)
          .bind(2, chunk.number)
          .bind(3, static_cast<std::int64_t>(placement.length))
          .bind(4, holds_test_signature(data->body))
          .run();
      file.date_activity = iso8601(context_.clock.now());
      update_file(store_, file);
      received = received_count(file.file_id);
    });
    return Response::json(200, {{"file_id", file.file_id},
                                {"chunk_number", chunk.number},
                                {"received_chunks", received},
                                {"total_chunks", chunk.total_chunks}});
  }

  Response complete(RequestContext& call) {
    FileRow file = require_own_file(store_, call.param("file_id"), call.user_id());
    if (!file.contents_complete) {
      const auto upload = find_upload(file.file_id);
      if (!upload) refuse_incomplete({}, "No chunk of this file has arrived.");
      const std::vector<std::int64_t> missing = missing_chunks(file.file_id, *upload);
      if (!missing.empty()) refuse_incomplete(missing, "Some chunks of this file have not arrived.");
      const bool threat = holds_signature(file, *upload);
      store_.transaction([&] {
        store_.prepare("DELETE FROM vault_uploads WHERE file_id = ?1").bind(1, file.file_id).run();
        contents_stored(context_, file, threat);
        // Last, so that a failed move rolls the record back too.
        contents_.commit_staging(file.storage_key, ContentArea::Vault, file.storage_key);
      });
    }
    // A repeated complete (its answer lost on the way) gets the same answer.
    json answer = {{"file_id", file.file_id}, {"storage_key", file.storage_key}, {"size", file.size}};
    if (file.correlation_id) answer["correlation_id"] = *file.correlation_id;
    return Response::json(200, answer);
  }

 private:
  [[noreturn]] static void refuse_incomplete(const std::vector<std::int64_t>& missing, const std::string& message) {
    throw ApiError(409, "upload-incomplete", message, {{"missing_chunks", missing}});
  }

  std::optional<Upload> find_upload(const std::string& file_id) {
    Statement s = store_.prepare("SELECT chunk_size, total_chunks FROM vault_uploads WHERE file_id = ?1");
    s.bind(1, file_id);
    if (!s.step()) return std::nullopt;
    return Upload{s.integer(0), s.integer(1)};
  }

  std::int64_t received_count(const std::string& file_id) {
    Statement s = store_.prepare("SELECT COUNT(*) FROM vault_upload_chunks WHERE file_id = ?1");
    s.bind(1, file_id);
    s.step();
    return s.integer(0);
  }

  // The first few chunk numbers that have not arrived.
  std::vector<std::int64_t> missing_chunks(const std::string& file_id, const Upload& upload) {
    std::vector<std::int64_t> missing;
    Statement s = store_.prepare(
        "SELECT chunk_number FROM vault_upload_chunks WHERE file_id = ?1 ORDER BY chunk_number");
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

  // Each chunk was scanned as it arrived; what is left are the seams between chunks.
  bool holds_signature(const FileRow& file, const Upload& upload) {
    {
      Statement s = store_.prepare("SELECT 1 FROM vault_upload_chunks WHERE file_id = ?1 AND holds_signature = 1");
      s.bind(1, file.file_id);
      if (s.step()) return true;
    }
    const std::uint64_t reach = kTestSignature.size() - 1;
    for (std::int64_t seam = 1; seam < upload.total_chunks; ++seam) {
      const std::uint64_t at = static_cast<std::uint64_t>(seam * upload.chunk_size);
      const std::uint64_t from = at > reach ? at - reach : 0;
      if (holds_test_signature(contents_.read_staging(file.storage_key, from, static_cast<std::size_t>(at + reach - from)))) {
        return true;
      }
    }
    return false;
  }

  ServiceContext& context_;
  Store& store_;
  ContentStore contents_;
};

}  // namespace

void migrate_vault_storage(Store& store) {
  store.migrate("vault_storage", {
      R"sql(
        CREATE TABLE vault_uploads (
          file_id TEXT PRIMARY KEY REFERENCES vault_files(file_id) ON DELETE CASCADE,
          chunk_size INTEGER NOT NULL,
          total_chunks INTEGER NOT NULL
        );
        CREATE TABLE vault_upload_chunks (
          file_id TEXT NOT NULL REFERENCES vault_uploads(file_id) ON DELETE CASCADE,
          chunk_number INTEGER NOT NULL,
          byte_size INTEGER NOT NULL,
          holds_signature INTEGER NOT NULL,
          PRIMARY KEY (file_id, chunk_number)
        ) WITHOUT ROWID;
      )sql",
  });
}

void register_vault_storage_routes(Router& router, ServiceContext& context) {
  // Uploads of files deleted meanwhile will never complete.
  context.store.exec(
      "DELETE FROM vault_uploads WHERE file_id IN (SELECT file_id FROM vault_files WHERE date_removed IS NOT NULL)");

  auto routes = std::make_shared<StorageRoutes>(context);
  auto route = [routes](Response (StorageRoutes::*method)(RequestContext&)) {
    return [routes, method](RequestContext& call) { return ((*routes).*method)(call); };
  };
  // The client sends the chunk path with a trailing slash and the complete path without one;
  // both spellings are accepted for each.
  router.under("/vault-files")
      .add("POST", "/files/{file_id}/contents/", Access::User, route(&StorageRoutes::receive_chunk), kChunkBodyLimit)
      .add("POST", "/files/{file_id}/contents", Access::User, route(&StorageRoutes::receive_chunk), kChunkBodyLimit)
      .add("PUT", "/files/{file_id}/complete", Access::User, route(&StorageRoutes::complete))
      .add("PUT", "/files/{file_id}/complete/", Access::User, route(&StorageRoutes::complete));
}

}  // namespace talvo
