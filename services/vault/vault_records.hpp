#pragma once
// The vault's folders and file records in the store, and their JSON shapes. Shared by the
// vault routes, the file processing steps and the vault storage service.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "store/store.hpp"

namespace talvo::vault {

void migrate(Store& store);

enum class FileStatus : int { WaitingForContents = 1, Processing = 2, Quarantined = 3, Available = 4, Removed = 5 };

[[nodiscard]] std::string_view status_description(FileStatus status);

struct FileRow {
  std::string file_id;
  std::string user_id;
  std::string category_id;
  std::string batch_id;  // the files created by one request
  std::string name;
  std::string description;
  std::string content_type;
  std::int64_t size = 0;
  std::string storage_key;
  std::optional<std::string> correlation_id;
  FileStatus status = FileStatus::WaitingForContents;
  bool has_thumbnail = false;
  bool contents_complete = false;
  bool threat_found = false;
  std::string date_created;
  std::optional<std::string> date_uploaded;
  std::optional<std::string> date_last_updated;
  std::optional<std::string> date_processed;
  std::optional<std::string> date_removed;
  std::optional<std::string> date_category_updated;
  std::string date_changed;  // any change; drives the delta pull
  std::string date_activity;  // creation or the last chunk received
};

struct CategoryRow {
  std::string category_id;
  std::string user_id;
  std::string name;
  std::string date_created;
  std::optional<std::string> date_removed;
  std::string date_changed;
};

[[nodiscard]] std::optional<FileRow> find_file(Store& store, std::string_view file_id);
[[nodiscard]] std::optional<CategoryRow> find_category(Store& store, std::string_view category_id);

// The caller's own file or folder that has not been removed: 404 when there is none, 403 when
// it belongs to someone else.
[[nodiscard]] FileRow require_own_file(Store& store, std::string_view file_id, std::string_view user_id);
[[nodiscard]] CategoryRow require_own_category(Store& store, std::string_view category_id, std::string_view user_id);

// Files of one folder, or of one request, newest first; removed ones left out.
[[nodiscard]] std::vector<FileRow> files_in_category(Store& store, std::string_view category_id);
[[nodiscard]] std::vector<FileRow> files_in_batch(Store& store, std::string_view batch_id);
// A user's live files newest first, and every file of theirs changed after `since` (removed
// ones included) in the order of change.
[[nodiscard]] std::vector<FileRow> files_of_user(Store& store, std::string_view user_id);
[[nodiscard]] std::vector<FileRow> files_changed_since(Store& store, std::string_view user_id, std::string_view since);
// A user's live folders, and every folder of theirs changed after `since`, oldest first.
[[nodiscard]] std::vector<CategoryRow> categories_of_user(Store& store, std::string_view user_id);
[[nodiscard]] std::vector<CategoryRow> categories_changed_since(Store& store, std::string_view user_id,
                                                                std::string_view since);
[[nodiscard]] std::int64_t file_count(Store& store, std::string_view category_id);
// Bytes a user's vault holds or has reserved (files still waiting for contents count).
[[nodiscard]] std::int64_t vault_usage(Store& store, std::string_view user_id);

void insert_file(Store& store, const FileRow& row);
void insert_category(Store& store, const CategoryRow& row);
// Writes every mutable field of `row` back.
void update_file(Store& store, const FileRow& row);
void update_category(Store& store, const CategoryRow& row);

// The file record as the client reads it. `delta` adds the dates that only the delta pull
// carries; a folder move is reported only when it happened after `moved_after`.
struct DeltaFields {
  std::string moved_after;
};
[[nodiscard]] nlohmann::json file_json(const FileRow& row, const DeltaFields* delta = nullptr);
[[nodiscard]] nlohmann::json category_json(const CategoryRow& row, std::int64_t count);
// What removal events and answers carry.
[[nodiscard]] nlohmann::json removed_file_json(const FileRow& row);

}  // namespace talvo::vault
