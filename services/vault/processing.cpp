/*
 * Moves a stored vault file through its states on the context's scheduler. start_processing waits
 * kProcessingStartDelay, then start_when_batch_ready polls until no other file of the batch is
 * still arriving, begin records Processing, and finish, after kProcessingDuration, either
 * quarantines the file or makes thumbnails on a worker before settling it Available. Each step
 * reads the record again through its ProcessingTarget, so a removal or state change in between
 * stops the chain. The file also holds the naming, sharing and removal of stored bytes, and a
 * purge of deleted accounts' bytes that reschedules itself.
 */
#include "vault/processing.hpp"

#include <functional>
#include <iostream>

#include <nlohmann/json.hpp>

#include "vault/thumbnails.hpp"

namespace talvo::vault {
namespace {

// Deferred steps run outside any request: a failure is logged and leaves the file where it was.
void run_step(const char* step, const std::string& subject, const std::function<void()>& work) {
  // Only std::exception is caught; anything else thrown by the work still leaves the scheduled
  // task.
  try {
    work();
  } catch (const std::exception& error) {
    std::cerr << "vault " << step << " failed for " << subject << ": " << error.what() << '\n';
  }
}

// The subject is moved into the task so it lives until the task runs; the context is held by
// reference, so it must outlive every pending task.
void later_step(ServiceContext& context, std::chrono::milliseconds delay, const char* step, std::string subject,
                std::function<void(ServiceContext&, const std::string&)> work) {
  context.scheduler.after(delay, [&context, step, subject = std::move(subject), work = std::move(work)] {
    run_step(step, subject, [&] { work(context, subject); });
  });
}

// Only the file's owner is addressed, with the file's JSON as the argument.
void publish(ServiceContext& context, const FileRow& row, std::string_view event) {
  context.events.publish({row.user_id}, event, file_json(row));
}

using Target = std::shared_ptr<ProcessingTarget>;

// The shared_ptr capture keeps the target alive until the step runs. The step is a plain function
// taking the same arguments, so start_when_batch_ready can schedule itself again.
void later(ServiceContext& context, std::chrono::milliseconds delay, Target target, std::string file_id,
           void (*step)(ServiceContext&, const Target&, const std::string&)) {
  context.scheduler.after(delay, [&context, target = std::move(target), file_id = std::move(file_id), step] {
    run_step("processing", file_id, [&] { step(context, target, file_id); });
  });
}

// False for a missing record, a removed one, or any status other than Processing. finish relies on
// this to do nothing once the file has been deleted or settled.
bool still_processing(const std::optional<ProcessedFile>& file) {
  return file && !file->removed && file->status == FileStatus::Processing;
}

// remove_stored_bytes reads only storage_key, directly and through thumbnail_name, so a row
// holding just the key is enough.
void remove_bytes_of(ServiceContext& context, const std::string& storage_key) {
  FileRow gone;
  gone.storage_key = storage_key;
  remove_stored_bytes_later(context, gone);
}

void finish(ServiceContext& context, const Target& target, const std::string& file_id) {
  auto file = target->find(file_id);
  if (!still_processing(file)) return;
  if (file->threat_found) {
    // A threat is never served: its bytes go at once, the record stays to tell the user.
    target->settle(file_id, FileStatus::Quarantined, false);
    remove_bytes_of(context, file->storage_key);
    return;
  }
  // Decoding a picture takes long enough to hold up every other request: it runs on a worker.
  const ContentStore contents(context.config.data_dir);
  // The worker lambda captures copies only (the content store, key, type and hook) and never the
  // context or the target. The result comes back to the second lambda and is read inside run_step,
  // so a failure is logged and the file stays in Processing.
  offload(
      context.workers, context.scheduler,
      [contents, key = file->storage_key, type = file->content_type, hook = context.config.before_thumbnails] {
        // The configured hook, when set, runs on the worker before any decoding starts.
        if (hook) hook();
        return store_thumbnails(contents, key, type);
      },
      [&context, target, file_id](Outcome<bool> made) {
        run_step("processing", file_id, [&] {
          const bool has_thumbnail = made.get();
          // The record is read again because it may have been deleted or settled while the worker
          // ran. settle returns void, so returning its call simply ends the step.
          auto current = target->find(file_id);
          if (still_processing(current)) return target->settle(file_id, FileStatus::Available, has_thumbnail);
          // Deleted while its thumbnails were being made: they go too.
          if (current) remove_bytes_of(context, current->storage_key);
        });
      });
}

// settle announces Processing at once; the final state follows after kProcessingDuration.
void begin(ServiceContext& context, const Target& target, const std::string& file_id) {
  target->settle(file_id, FileStatus::Processing, false);
  later(context, kProcessingDuration, target, file_id, finish);
}

// Quietly stops unless the record exists, is not removed, is still WaitingForContents and has
// complete contents. While another file of the batch is still arriving, it checks again every
// kBatchPollInterval.
void start_when_batch_ready(ServiceContext& context, const Target& target, const std::string& file_id) {
  auto file = target->find(file_id);
  if (!file || file->removed || file->status != FileStatus::WaitingForContents || !file->contents_complete) return;
  if (target->others_still_uploading(file_id)) {
    later(context, kBatchPollInterval, target, file_id, start_when_batch_ready);
    return;
  }
  begin(context, target, file_id);
}

// The vault's own records: each state is told to the owner's devices.
class VaultFiles final : public ProcessingTarget {
 public:
  // Holds the context by reference, so it must not outlive it; every call reads the store fresh.
  explicit VaultFiles(ServiceContext& context) : context_(context) {}

  std::optional<ProcessedFile> find(const std::string& file_id) override {
    auto row = find_file(context_.store, file_id);
    if (!row) return std::nullopt;
    // removed comes from date_removed being set.
    return ProcessedFile{row->file_id,          row->storage_key,      row->content_type,  row->status,
                         row->date_removed.has_value(), row->contents_complete, row->threat_found};
  }

  // The file itself has complete contents by the time this is asked, so it never holds its own
  // batch. Activity is compared as text with the cutoff: with kBatchIdleTimeout at 30 s, an
  // unfinished file last active 10 s ago holds the batch, one last active 40 s ago does not. A
  // missing record holds nothing.
  bool others_still_uploading(const std::string& file_id) override {
    auto row = find_file(context_.store, file_id);
    if (!row) return false;
    const std::string idle_since = iso8601(context_.clock.now() - kBatchIdleTimeout);
    for (const FileRow& other : files_in_batch(context_.store, row->batch_id)) {
      if (!other.contents_complete && other.date_activity > idle_since) return true;
    }
    return false;
  }

  // has_thumbnail and date_processed are written only for the final states; a Processing update
  // keeps the earlier thumbnail flag. Any status other than Processing or Quarantined is announced
  // as available.
  void settle(const std::string& file_id, FileStatus status, bool has_thumbnail) override {
    auto row = find_file(context_.store, file_id);
    if (!row) return;
    const std::string now = iso8601(context_.clock.now());
    row->status = status;
    row->date_changed = now;
    if (status != FileStatus::Processing) {
      row->has_thumbnail = has_thumbnail;
      row->date_processed = now;
    }
    update_file(context_.store, *row);
    publish(context_, *row,
            status == FileStatus::Processing    ? "new-vault-file-processing"
            : status == FileStatus::Quarantined ? "new-vault-file-quarantined"
                                                : "new-vault-file-available");
  }

 private:
  ServiceContext& context_;
};

// Reads the pending keys, removes their bytes on a worker, and only then deletes their rows and
// schedules the next round. Keys that fail is_content_name are not touched on disk, but their rows
// are still deleted.
void purge_deleted_accounts(ServiceContext& context) {
  std::vector<std::string> keys;
  {
    // The block ends the statement before the store is used again.
    Statement s = context.store.prepare("SELECT storage_key FROM vault_purged_contents");
    while (s.step()) keys.push_back(s.text(0));
  }
  // The next round is planned once this one is done, so two never remove the same bytes.
  auto next_round = [&context] {
    later_step(context, kPurgeInterval, "purge", "deleted accounts",
          [](ServiceContext& c, const std::string&) { purge_deleted_accounts(c); });
  };
  // With nothing to purge, the next round is planned at once.
  if (keys.empty()) return next_round();
  offload(
      context.workers, context.scheduler,
      [contents = ContentStore(context.config.data_dir), keys] {
        for (const std::string& key : keys) {
          FileRow gone;
          gone.storage_key = key;
          if (is_content_name(key)) remove_stored_bytes(contents, gone);
        }
      },
      [&context, keys, next_round](Outcome<void> removed) {
        run_step("purge", "deleted accounts", [&] {
          removed.get();
          // Only once the bytes are gone: a crash before leaves the keys for the next start.
          context.store.transaction([&] {
            for (const std::string& key : keys) {
              context.store.prepare("DELETE FROM vault_purged_contents WHERE storage_key = ?1").bind(1, key).run();
            }
          });
        });
        // Outside run_step, so the purge keeps recurring even after a failed round, whose rows
        // stay for the next one.
        next_round();
      });
}

}  // namespace

// Every file first waits kProcessingStartDelay, then goes through the batch check.
void start_processing(ServiceContext& context, std::shared_ptr<ProcessingTarget> target, const std::string& file_id) {
  later(context, kProcessingStartDelay, std::move(target), file_id, start_when_batch_ready);
}

void resume_processing(ServiceContext& context, const std::shared_ptr<ProcessingTarget>& target,
                       const std::vector<std::pair<std::string, FileStatus>>& unfinished) {
  // A file already in Processing goes straight to finish without being announced again; any other
  // status starts over with the batch check.
  for (const auto& [id, status] : unfinished) {
    if (status == FileStatus::Processing) {
      later(context, kProcessingDuration, target, id, finish);
    } else {
      later(context, kProcessingStartDelay, target, id, start_when_batch_ready);
    }
  }
}

// The record is written before processing is scheduled, so start_when_batch_ready finds
// contents_complete set. All three dates get the same instant.
void contents_stored(ServiceContext& context, FileRow& row, bool threat_found) {
  const std::string now = iso8601(context.clock.now());
  row.contents_complete = true;
  row.threat_found = threat_found;
  row.date_uploaded = now;
  row.date_changed = now;
  row.date_activity = now;
  update_file(context.store, row);
  start_processing(context, std::make_shared<VaultFiles>(context), row.file_id);
}

void resume_processing(ServiceContext& context) {
  std::vector<std::pair<std::string, FileStatus>> unfinished;
  {
    // Only rows with complete contents, not removed, and either waiting or processing are resumed.
    Statement s = context.store.prepare(
        "SELECT file_id, status_id FROM vault_files WHERE contents_complete = 1 AND date_removed IS NULL "
        "AND status_id IN (?1, ?2)");
    s.bind(1, static_cast<int>(FileStatus::WaitingForContents)).bind(2, static_cast<int>(FileStatus::Processing));
    while (s.step()) unfinished.emplace_back(s.text(0), static_cast<FileStatus>(s.integer(1)));
  }
  resume_processing(context, std::make_shared<VaultFiles>(context), unfinished);
  // Run through run_step, so a failure while reading the pending keys is logged rather than thrown
  // out of startup.
  run_step("purge", "deleted accounts", [&] { purge_deleted_accounts(context); });
}

std::string thumbnail_name(const FileRow& row, std::string_view size_name) {
  return thumbnail_name(row.storage_key, size_name);
}

// The size name is appended after a dash: storage key "k1" with size name "s" gives "k1-s".
std::string thumbnail_name(std::string_view storage_key, std::string_view size_name) {
  return std::string(storage_key) + "-" + std::string(size_name);
}

bool store_thumbnails(const ContentStore& contents, const FileRow& row) {
  return store_thumbnails(contents, row.storage_key, row.content_type);
}

bool store_thumbnails(const ContentStore& contents, const std::string& storage_key, const std::string& content_type) {
  // rfind with position 0 matches only a prefix, so only "image/…" types get thumbnails; any other
  // type returns false without touching the disk.
  if (content_type.rfind("image/", 0) != 0) return false;
  const std::filesystem::path original = contents.path_of(ContentArea::Vault, storage_key);
  const auto size = contents.size_of(ContentArea::Vault, storage_key);
  // A file whose size cannot be read, or one beyond the limits, gets no thumbnails and returns
  // false.
  if (!size || exceeds_thumbnail_limits(original, *size)) return false;
  const auto pictures = make_thumbnails(original);
  for (const EncodedPicture& picture : pictures) {
    contents.write_file(ContentArea::VaultThumbnails, thumbnail_name(storage_key, thumbnail_size_name(picture.size)),
                        picture.bytes);
  }
  // True when at least one scaled copy was written, or when the type can be shown as it is even
  // though no copy was made.
  return !pictures.empty() || is_displayable_picture(content_type);
}

void share_stored_bytes(const ContentStore& contents, std::string_view from, std::string_view to) {
  // The original is always shared; thumbnails only for the sizes that exist under `from`.
  contents.share(ContentArea::Vault, from, to);
  for (ThumbnailSize size : kThumbnailSizes) {
    const std::string name(thumbnail_size_name(size));
    if (contents.size_of(ContentArea::VaultThumbnails, thumbnail_name(from, name))) {
      contents.share(ContentArea::VaultThumbnails, thumbnail_name(from, name), thumbnail_name(to, name));
    }
  }
}

// The row is copied into the worker lambda, so the caller's row may go away. A failure is logged
// under the storage key.
void remove_stored_bytes_later(ServiceContext& context, const FileRow& row) {
  offload(
      context.workers, context.scheduler,
      [contents = ContentStore(context.config.data_dir), row] { remove_stored_bytes(contents, row); },
      [key = row.storage_key](Outcome<void> removed) {
        run_step("removal", key, [&] { removed.get(); });
      });
}

void remove_stored_bytes(const ContentStore& contents, const FileRow& row) {
  // Every thumbnail size is removed whether or not it was written, and the unfinished upload's
  // staging goes last.
  contents.remove(ContentArea::Vault, row.storage_key);
  for (ThumbnailSize size : kThumbnailSizes) {
    contents.remove(ContentArea::VaultThumbnails, thumbnail_name(row, thumbnail_size_name(size)));
  }
  contents.remove_staging(row.storage_key);
}

}  // namespace talvo::vault
