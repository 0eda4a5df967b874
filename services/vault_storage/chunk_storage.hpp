#pragma once
// The chunk protocol of the storage services: a file's contents arrive in chunks (in any order, a
// repeated chunk replacing its copy) and are completed once all have arrived; then the file is
// processed. The engine is the same for every kind of file; a StorageTarget says whose records
// the chunks belong to (the vault's files, a conversation's attachments).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// A chunk request: the largest last chunk (2 MiB − 1) plus room for the form fields.
inline constexpr std::size_t kChunkBodyLimit = (std::size_t{2} << 20) + (std::size_t{64} << 10);

// An upload without a chunk for this long is abandoned: its staged parts are removed, by a
// sweep at start and then at every interval.
inline constexpr std::chrono::hours kAbandonedUploadAge{24};
inline constexpr std::chrono::hours kAbandonedUploadSweepInterval{1};

// The file a chunk or a complete names.
struct StoredUpload {
  std::string file_id;
  std::string storage_key;
  std::int64_t size = 0;
  std::optional<std::string> correlation_id;
  bool contents_complete = false;
  bool removed = false;
};

class StorageTarget {
 public:
  virtual ~StorageTarget() = default;
  // Tables: the records (with file_id, storage_key and date_activity columns) and the upload
  // bookkeeping: `uploads` (file_id, chunk_size, total_chunks, received_chunks) and `chunks`
  // (file_id, chunk_number, byte_size, holds_signature), both cascading from the records.
  [[nodiscard]] virtual std::string_view files_table() const = 0;
  [[nodiscard]] virtual std::string_view uploads_table() const = 0;
  [[nodiscard]] virtual std::string_view chunks_table() const = 0;
  // The caller's own live file named by the request's path; throws the refusal otherwise.
  [[nodiscard]] virtual StoredUpload require_own(const RequestContext& call) = 0;
  [[nodiscard]] virtual std::optional<StoredUpload> find(const std::string& file_id) = 0;
  // The contents are in place (inside the completing transaction): record it, start processing.
  virtual void contents_stored(const std::string& file_id, bool threat_found) = 0;
};

// POST {file_path}/contents[/] (a chunk), GET {file_path}/contents[/] (what has arrived: runs of
// chunk numbers) and PUT {file_path}/complete[/] under `prefix`; `file_path` names the file with
// {file_id}.
void register_chunk_storage(Router& router, ServiceContext& context, const std::string& prefix,
                            const std::string& file_path, std::shared_ptr<StorageTarget> target);

}  // namespace talvo
