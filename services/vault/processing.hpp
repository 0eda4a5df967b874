#pragma once
// What happens to a vault file after its contents are stored: Waiting for Contents →
// Processing → Available (with thumbnails for pictures), or Quarantined when the threat scan
// found the test signature. Each step is announced to the owner's hub connections.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "content/content_store.hpp"
#include "core/service_context.hpp"
#include "vault/vault_records.hpp"

namespace talvo::vault {

// Short delays, so that a person watching sees each state.
inline constexpr std::chrono::milliseconds kProcessingStartDelay{250};
inline constexpr std::chrono::milliseconds kProcessingDuration{500};
// Files created by one request start processing together, once the last of them is stored:
// the client merges a batch's records only after all its transfers end, and would drop events
// that arrive before. A batch that has seen no upload activity for this long goes ahead anyway.
inline constexpr std::chrono::seconds kBatchIdleTimeout{30};
inline constexpr std::chrono::milliseconds kBatchPollInterval{500};
// How often the bytes of deleted accounts are cleared away.
inline constexpr std::chrono::seconds kPurgeInterval{10};

// What the processing steps read of a file, whoever keeps its record (the vault, a conversation).
struct ProcessedFile {
  std::string file_id;
  std::string storage_key;
  std::string content_type;
  FileStatus status = FileStatus::WaitingForContents;
  bool removed = false;
  bool contents_complete = false;
  bool threat_found = false;
};

// The keeper of the records: the steps are the same for every kind of file, the records and the
// events they are announced with are not.
class ProcessingTarget {
 public:
  virtual ~ProcessingTarget() = default;
  [[nodiscard]] virtual std::optional<ProcessedFile> find(const std::string& file_id) = 0;
  // True while another file sent together with this one is still arriving (and not idle for
  // kBatchIdleTimeout): the files of one request start processing together.
  [[nodiscard]] virtual bool others_still_uploading(const std::string& file_id) = 0;
  // Records the state (Processing, Available or Quarantined) and announces it.
  virtual void settle(const std::string& file_id, FileStatus status, bool has_thumbnail) = 0;
};

// The contents of a complete file are stored: processing starts once its batch is ready.
void start_processing(ServiceContext& context, std::shared_ptr<ProcessingTarget> target, const std::string& file_id);
// Continues processing cut short by a restart.
void resume_processing(ServiceContext& context, const std::shared_ptr<ProcessingTarget>& target,
                       const std::vector<std::pair<std::string, FileStatus>>& unfinished);

// The storage service has stored `row`'s contents: records that and starts processing.
void contents_stored(ServiceContext& context, FileRow& row, bool threat_found);

// On start: continues processing cut short by a restart and starts the purge of bytes whose
// records went with a deleted account.
void resume_processing(ServiceContext& context);

// Writes the thumbnails of a picture file; true when the file has one to show (a scaled copy
// or, for a picture type the web view shows as it is, the original). Pictures beyond the
// thumbnail limits have none. Slow: call it on a worker.
bool store_thumbnails(const ContentStore& contents, const FileRow& row);
bool store_thumbnails(const ContentStore& contents, const std::string& storage_key, const std::string& content_type);

// Deletes a file's contents, thumbnails and unfinished upload.
void remove_stored_bytes(const ContentStore& contents, const FileRow& row);
// The same on a worker (removing a large file takes a while); failures are logged.
void remove_stored_bytes_later(ServiceContext& context, const FileRow& row);

[[nodiscard]] std::string thumbnail_name(const FileRow& row, std::string_view size_name);
[[nodiscard]] std::string thumbnail_name(std::string_view storage_key, std::string_view size_name);

// Gives `to` the same stored contents and thumbnails as `from` (a copy of a file shares its bytes
// on disk; either can be removed without touching the other).
void share_stored_bytes(const ContentStore& contents, std::string_view from, std::string_view to);

}  // namespace talvo::vault
