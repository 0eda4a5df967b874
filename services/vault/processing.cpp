#include "vault/processing.hpp"

#include <functional>
#include <iostream>

#include <nlohmann/json.hpp>

#include "vault/thumbnails.hpp"

namespace talvo::vault {
namespace {

// Deferred steps run outside any request: a failure is logged and leaves the file where it was.
void run_step(const char* step, const std::string& subject, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    std::cerr << "vault " << step << " failed for " << subject << ": " << error.what() << '\n';
  }
}

void later(ServiceContext& context, std::chrono::milliseconds delay, const char* step, std::string subject,
           std::function<void(ServiceContext&, const std::string&)> work) {
  context.scheduler.after(delay, [&context, step, subject = std::move(subject), work = std::move(work)] {
    run_step(step, subject, [&] { work(context, subject); });
  });
}

void publish(ServiceContext& context, const FileRow& row, std::string_view event) {
  context.events.publish({row.user_id}, event, file_json(row));
}

bool still_processing(const std::optional<FileRow>& row) {
  return row && !row->date_removed && row->status == FileStatus::Processing;
}

void settle(ServiceContext& context, FileRow& row, FileStatus status, bool has_thumbnail) {
  const std::string now = iso8601(context.clock.now());
  row.status = status;
  row.has_thumbnail = has_thumbnail;
  row.date_processed = now;
  row.date_changed = now;
  update_file(context.store, row);
  publish(context, row, status == FileStatus::Quarantined ? "new-vault-file-quarantined" : "new-vault-file-available");
}

void finish(ServiceContext& context, const std::string& file_id) {
  auto row = find_file(context.store, file_id);
  if (!still_processing(row)) return;
  if (row->threat_found) {
    // A threat is never served: its bytes go at once, the record stays to tell the user.
    settle(context, *row, FileStatus::Quarantined, false);
    remove_stored_bytes_later(context, *row);
    return;
  }
  // Decoding a picture takes long enough to hold up every other request: it runs on a worker.
  const ContentStore contents(context.config.data_dir);
  offload(
      context.workers, context.scheduler,
      [contents, picture = *row, hook = context.config.before_thumbnails] {
        if (hook) hook();
        return store_thumbnails(contents, picture);
      },
      [&context, file_id](Outcome<bool> made) {
        run_step("processing", file_id, [&] {
          const bool has_thumbnail = made.get();
          auto current = find_file(context.store, file_id);
          if (still_processing(current)) return settle(context, *current, FileStatus::Available, has_thumbnail);
          // Deleted while its thumbnails were being made: they go too.
          if (current) remove_stored_bytes_later(context, *current);
        });
      });
}

void begin(ServiceContext& context, FileRow& row) {
  row.status = FileStatus::Processing;
  row.date_changed = iso8601(context.clock.now());
  update_file(context.store, row);
  publish(context, row, "new-vault-file-processing");
  later(context, kProcessingDuration, "processing", row.file_id, finish);
}

// True while another file of the batch is still being uploaded.
bool batch_still_uploading(ServiceContext& context, const FileRow& row) {
  const std::string idle_since = iso8601(context.clock.now() - kBatchIdleTimeout);
  for (const FileRow& other : files_in_batch(context.store, row.batch_id)) {
    if (!other.contents_complete && other.date_activity > idle_since) return true;
  }
  return false;
}

void start_when_batch_ready(ServiceContext& context, const std::string& file_id) {
  auto row = find_file(context.store, file_id);
  if (!row || row->date_removed || row->status != FileStatus::WaitingForContents || !row->contents_complete) return;
  if (batch_still_uploading(context, *row)) {
    later(context, kBatchPollInterval, "processing", file_id, start_when_batch_ready);
    return;
  }
  begin(context, *row);
}

void purge_deleted_accounts(ServiceContext& context) {
  std::vector<std::string> keys;
  {
    Statement s = context.store.prepare("SELECT storage_key FROM vault_purged_contents");
    while (s.step()) keys.push_back(s.text(0));
  }
  // The next round is planned once this one is done, so two never remove the same bytes.
  auto next_round = [&context] {
    later(context, kPurgeInterval, "purge", "deleted accounts",
          [](ServiceContext& c, const std::string&) { purge_deleted_accounts(c); });
  };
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
        next_round();
      });
}

}  // namespace

void contents_stored(ServiceContext& context, FileRow& row, bool threat_found) {
  const std::string now = iso8601(context.clock.now());
  row.contents_complete = true;
  row.threat_found = threat_found;
  row.date_uploaded = now;
  row.date_changed = now;
  row.date_activity = now;
  update_file(context.store, row);
  later(context, kProcessingStartDelay, "processing", row.file_id, start_when_batch_ready);
}

void resume_processing(ServiceContext& context) {
  std::vector<std::pair<std::string, FileStatus>> unfinished;
  {
    Statement s = context.store.prepare(
        "SELECT file_id, status_id FROM vault_files WHERE contents_complete = 1 AND date_removed IS NULL "
        "AND status_id IN (?1, ?2)");
    s.bind(1, static_cast<int>(FileStatus::WaitingForContents)).bind(2, static_cast<int>(FileStatus::Processing));
    while (s.step()) unfinished.emplace_back(s.text(0), static_cast<FileStatus>(s.integer(1)));
  }
  for (const auto& [id, status] : unfinished) {
    if (status == FileStatus::Processing) {
      later(context, kProcessingDuration, "processing", id, finish);
    } else {
      later(context, kProcessingStartDelay, "processing", id, start_when_batch_ready);
    }
  }
  run_step("purge", "deleted accounts", [&] { purge_deleted_accounts(context); });
}

std::string thumbnail_name(const FileRow& row, std::string_view size_name) {
  return row.storage_key + "-" + std::string(size_name);
}

bool store_thumbnails(const ContentStore& contents, const FileRow& row) {
  if (row.content_type.rfind("image/", 0) != 0) return false;
  const std::filesystem::path original = contents.path_of(ContentArea::Vault, row.storage_key);
  const auto size = contents.size_of(ContentArea::Vault, row.storage_key);
  if (!size || exceeds_thumbnail_limits(original, *size)) return false;
  const auto pictures = make_thumbnails(original);
  for (const EncodedPicture& picture : pictures) {
    contents.write_file(ContentArea::VaultThumbnails, thumbnail_name(row, thumbnail_size_name(picture.size)),
                        picture.bytes);
  }
  return !pictures.empty() || is_displayable_picture(row.content_type);
}

void remove_stored_bytes_later(ServiceContext& context, const FileRow& row) {
  offload(
      context.workers, context.scheduler,
      [contents = ContentStore(context.config.data_dir), row] { remove_stored_bytes(contents, row); },
      [key = row.storage_key](Outcome<void> removed) {
        run_step("removal", key, [&] { removed.get(); });
      });
}

void remove_stored_bytes(const ContentStore& contents, const FileRow& row) {
  contents.remove(ContentArea::Vault, row.storage_key);
  for (ThumbnailSize size : kThumbnailSizes) {
    contents.remove(ContentArea::VaultThumbnails, thumbnail_name(row, thumbnail_size_name(size)));
  }
  contents.remove_staging(row.storage_key);
}

}  // namespace talvo::vault
