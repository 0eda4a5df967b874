#pragma once
// What happens to a vault file after its contents are stored: Waiting for Contents →
// Processing → Available (with thumbnails for pictures), or Quarantined when the threat scan
// found the test signature. Each step is announced to the owner's hub connections.
#include <chrono>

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

// The storage service has stored `row`'s contents: records that and starts processing.
void contents_stored(ServiceContext& context, FileRow& row, bool threat_found);

// On start: continues processing cut short by a restart and starts the purge of bytes whose
// records went with a deleted account.
void resume_processing(ServiceContext& context);

// Writes the thumbnails of a picture file; true when the file has one to show (a scaled copy
// or, for a picture type the web view shows as it is, the original). Pictures beyond the
// thumbnail limits have none. Slow: call it on a worker.
bool store_thumbnails(const ContentStore& contents, const FileRow& row);

// Deletes a file's contents, thumbnails and unfinished upload.
void remove_stored_bytes(const ContentStore& contents, const FileRow& row);
// The same on a worker (removing a large file takes a while); failures are logged.
void remove_stored_bytes_later(ServiceContext& context, const FileRow& row);

[[nodiscard]] std::string thumbnail_name(const FileRow& row, std::string_view size_name);

}  // namespace talvo::vault
