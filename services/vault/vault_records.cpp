/*
 * Maps vault folders and file records to the vault_categories and vault_files tables and back, and
 * builds the JSON the client receives. The column lists fix the order that read_file and
 * read_category read by index and that the insert functions bind by position, so the three must
 * change together. Removal is a date_removed stamp written through update_file or update_category.
 * Live queries skip stamped rows, while the changed-since queries keep them, so the delta pull
 * sees removals. The schema's trigger records the storage key of every deleted file row.
 */
#include "vault/vault_records.hpp"

#include <nlohmann/json.hpp>

#include "core/records.hpp"

namespace talvo::vault {
namespace {

// Shared by select_files, read_file's indices 0 to 21 and insert_file's placeholders ?1 to ?22;
// reordering one without the others shifts every field.
constexpr std::string_view kFileColumns =
    "file_id, user_id, category_id, batch_id, name, description, content_type, size, storage_key, correlation_id, "
    "status_id, has_thumbnail, contents_complete, threat_found, date_created, date_uploaded, date_last_updated, "
    "date_processed, date_removed, date_category_updated, date_changed, date_activity";

constexpr std::string_view kCategoryColumns =
    "category_id, user_id, name, date_created, date_removed, date_changed";

// where is appended verbatim, so callers pass fixed SQL text and bind values through placeholders.
std::string select_files(std::string_view where) {
  return "SELECT " + std::string(kFileColumns) + " FROM vault_files " + std::string(where);
}

// Indices follow kFileColumns; for example, index 10 is status_id, cast to FileStatus as stored.
// Flag columns read as true for any nonzero integer, and nullable columns go through
// optional_text.
FileRow read_file(const Statement& s) {
  FileRow row;
  row.file_id = s.text(0);
  row.user_id = s.text(1);
  row.category_id = s.text(2);
  row.batch_id = s.text(3);
  row.name = s.text(4);
  row.description = s.text(5);
  row.content_type = s.text(6);
  row.size = s.integer(7);
  row.storage_key = s.text(8);
  row.correlation_id = s.optional_text(9);
  row.status = static_cast<FileStatus>(s.integer(10));
  row.has_thumbnail = s.integer(11) != 0;
  row.contents_complete = s.integer(12) != 0;
  row.threat_found = s.integer(13) != 0;
  row.date_created = s.text(14);
  row.date_uploaded = s.optional_text(15);
  row.date_last_updated = s.optional_text(16);
  row.date_processed = s.optional_text(17);
  row.date_removed = s.optional_text(18);
  row.date_category_updated = s.optional_text(19);
  row.date_changed = s.text(20);
  row.date_activity = s.text(21);
  return row;
}

CategoryRow read_category(const Statement& s) {
  CategoryRow row;
  row.category_id = s.text(0);
  row.user_id = s.text(1);
  row.name = s.text(2);
  row.date_created = s.text(3);
  row.date_removed = s.optional_text(4);
  row.date_changed = s.text(5);
  return row;
}

// Steps until the statement yields no more rows, so a query with no matches gives an empty vector.
std::vector<FileRow> read_files(Statement& s) {
  std::vector<FileRow> rows;
  while (s.step()) rows.push_back(read_file(s));
  return rows;
}

}  // namespace

// Passes the whole vault schema as one migration step under the name "vault". Deleting a user
// cascades to their folders and files, and deleting a folder cascades to its files. The trigger
// copies each deleted file row's storage_key into vault_purged_contents. INSERT OR IGNORE keeps a
// key already listed there from failing the delete.
void migrate(Store& store) {
  store.migrate("vault", {
      R"sql(
        CREATE TABLE vault_categories (
          category_id TEXT PRIMARY KEY,
          user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
          name TEXT NOT NULL,
          date_created TEXT NOT NULL,
          date_removed TEXT,
          date_changed TEXT NOT NULL
        );
        CREATE INDEX vault_categories_by_user ON vault_categories(user_id, date_changed);
        CREATE TABLE vault_files (
          file_id TEXT PRIMARY KEY,
          user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
          category_id TEXT NOT NULL REFERENCES vault_categories(category_id) ON DELETE CASCADE,
          batch_id TEXT NOT NULL,
          name TEXT NOT NULL,
          description TEXT NOT NULL,
          content_type TEXT NOT NULL,
          size INTEGER NOT NULL,
          storage_key TEXT NOT NULL UNIQUE,
          correlation_id TEXT,
          status_id INTEGER NOT NULL,
          has_thumbnail INTEGER NOT NULL,
          contents_complete INTEGER NOT NULL,
          threat_found INTEGER NOT NULL,
          date_created TEXT NOT NULL,
          date_uploaded TEXT,
          date_last_updated TEXT,
          date_processed TEXT,
          date_removed TEXT,
          date_category_updated TEXT,
          date_changed TEXT NOT NULL,
          date_activity TEXT NOT NULL
        );
        CREATE INDEX vault_files_by_user ON vault_files(user_id, date_changed);
        CREATE INDEX vault_files_by_category ON vault_files(category_id);
        CREATE INDEX vault_files_by_batch ON vault_files(batch_id);
        -- Records only go away with their account; their bytes are then deleted off the request path.
        CREATE TABLE vault_purged_contents (storage_key TEXT PRIMARY KEY);
        CREATE TRIGGER vault_files_purge AFTER DELETE ON vault_files BEGIN
          INSERT OR IGNORE INTO vault_purged_contents (storage_key) VALUES (old.storage_key);
        END;
      )sql",
  });
}

std::string_view status_description(FileStatus status) {
  switch (status) {
    case FileStatus::WaitingForContents:
      return "Waiting for Contents";
    case FileStatus::Processing:
      return "Processing";
    case FileStatus::Quarantined:
      return "Quarantined";
    case FileStatus::Available:
      return "Available";
    case FileStatus::Removed:
      return "Removed";
  }
  // Only for a value outside the enumerators, such as a status_id of 7 read from a row.
  return "Unknown";
}

// Removed files are still returned; require_own_file is what hides them.
std::optional<FileRow> find_file(Store& store, std::string_view file_id) {
  Statement s = store.prepare(select_files("WHERE file_id = ?1"));
  s.bind(1, file_id);
  if (!s.step()) return std::nullopt;
  return read_file(s);
}

std::optional<CategoryRow> find_category(Store& store, std::string_view category_id) {
  Statement s = store.prepare("SELECT " + std::string(kCategoryColumns) + " FROM vault_categories WHERE category_id = ?1");
  s.bind(1, category_id);
  if (!s.step()) return std::nullopt;
  return read_category(s);
}

FileRow require_own_file(Store& store, std::string_view file_id, std::string_view user_id) {
  static constexpr RecordKind kFile{"file-not-found", "There is no such file.", "This file belongs to another user."};
  auto row = find_file(store, file_id);
  // Clearing a removed row makes it indistinguishable from a missing one, so require_owner answers
  // with kFile's not-found text rather than handing it back.
  if (row && row->date_removed) row.reset();
  return require_owner(std::move(row), user_id, kFile);
}

CategoryRow require_own_category(Store& store, std::string_view category_id, std::string_view user_id) {
  static constexpr RecordKind kFolder{"category-not-found", "There is no such folder.",
                                      "This folder belongs to another user."};
  auto row = find_category(store, category_id);
  // As for files: a removed folder is reported as missing, not returned.
  if (row && row->date_removed) row.reset();
  return require_owner(std::move(row), user_id, kFolder);
}

std::vector<FileRow> files_in_category(Store& store, std::string_view category_id) {
  // file_id breaks ties between files created at the same instant, so the order is stable across
  // calls.
  Statement s = store.prepare(select_files(
      "WHERE category_id = ?1 AND date_removed IS NULL ORDER BY date_created DESC, file_id"));
  s.bind(1, category_id);
  return read_files(s);
}

std::vector<FileRow> files_in_batch(Store& store, std::string_view batch_id) {
  // Rows with a date_removed are left out.
  Statement s = store.prepare(select_files("WHERE batch_id = ?1 AND date_removed IS NULL"));
  s.bind(1, batch_id);
  return read_files(s);
}

std::vector<FileRow> files_of_user(Store& store, std::string_view user_id) {
  Statement s = store.prepare(
      select_files("WHERE user_id = ?1 AND date_removed IS NULL ORDER BY date_created DESC, file_id"));
  s.bind(1, user_id);
  return read_files(s);
}

std::vector<FileRow> files_changed_since(Store& store, std::string_view user_id, std::string_view since) {
  // date_changed is compared as text, so since must use the same ISO 8601 form as the stored
  // dates. The comparison is strict, so a file changed exactly at since is not sent again. Removed
  // files are included so clients learn of removals.
  Statement s = store.prepare(select_files("WHERE user_id = ?1 AND date_changed > ?2 ORDER BY date_changed, file_id"));
  s.bind(1, user_id).bind(2, since);
  return read_files(s);
}

std::vector<CategoryRow> categories_of_user(Store& store, std::string_view user_id) {
  Statement s = store.prepare("SELECT " + std::string(kCategoryColumns) +
                              " FROM vault_categories WHERE user_id = ?1 AND date_removed IS NULL "
                              "ORDER BY date_created, category_id");
  s.bind(1, user_id);
  std::vector<CategoryRow> rows;
  while (s.step()) rows.push_back(read_category(s));
  return rows;
}

std::vector<CategoryRow> categories_changed_since(Store& store, std::string_view user_id, std::string_view since) {
  Statement s = store.prepare("SELECT " + std::string(kCategoryColumns) +
                              " FROM vault_categories WHERE user_id = ?1 AND date_changed > ?2 "
                              "ORDER BY date_created, category_id");
  s.bind(1, user_id).bind(2, since);
  std::vector<CategoryRow> rows;
  while (s.step()) rows.push_back(read_category(s));
  return rows;
}

std::int64_t file_count(Store& store, std::string_view category_id) {
  // COUNT always yields one row, so the single step has a value to read; removed files are not
  // counted.
  Statement s = store.prepare("SELECT COUNT(*) FROM vault_files WHERE category_id = ?1 AND date_removed IS NULL");
  s.bind(1, category_id);
  s.step();
  return s.integer(0);
}

std::int64_t vault_usage(Store& store, std::string_view user_id) {
  // Quarantined contents are deleted, so they hold no space.
  Statement s = store.prepare(
      "SELECT COALESCE(SUM(size), 0) FROM vault_files WHERE user_id = ?1 AND date_removed IS NULL AND status_id != ?2");
  s.bind(1, user_id).bind(2, static_cast<int>(FileStatus::Quarantined));
  s.step();
  return s.integer(0);
}

void insert_file(Store& store, const FileRow& r) {
  store
      .prepare("INSERT INTO vault_files (" + std::string(kFileColumns) +
               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
               "?21, ?22)")
      .bind(1, r.file_id)
      .bind(2, r.user_id)
      .bind(3, r.category_id)
      .bind(4, r.batch_id)
      .bind(5, r.name)
      .bind(6, r.description)
      .bind(7, r.content_type)
      .bind(8, r.size)
      .bind(9, r.storage_key)
      .bind(10, r.correlation_id)
      .bind(11, static_cast<int>(r.status))
      .bind(12, r.has_thumbnail)
      .bind(13, r.contents_complete)
      .bind(14, r.threat_found)
      .bind(15, r.date_created)
      .bind(16, r.date_uploaded)
      .bind(17, r.date_last_updated)
      .bind(18, r.date_processed)
      .bind(19, r.date_removed)
      .bind(20, r.date_category_updated)
      .bind(21, r.date_changed)
      .bind(22, r.date_activity)
      .run();
}

// user_id, batch_id, content_type, size, storage_key, correlation_id and date_created are not in
// the SET list, so they keep their inserted values.
void update_file(Store& store, const FileRow& r) {
  store
      .prepare(
          "UPDATE vault_files SET category_id = ?2, name = ?3, description = ?4, status_id = ?5, has_thumbnail = ?6, "
          "contents_complete = ?7, threat_found = ?8, date_uploaded = ?9, date_last_updated = ?10, "
          "date_processed = ?11, date_removed = ?12, date_category_updated = ?13, date_changed = ?14, "
          "date_activity = ?15 WHERE file_id = ?1")
      .bind(1, r.file_id)
      .bind(2, r.category_id)
      .bind(3, r.name)
      .bind(4, r.description)
      .bind(5, static_cast<int>(r.status))
      .bind(6, r.has_thumbnail)
      .bind(7, r.contents_complete)
      .bind(8, r.threat_found)
      .bind(9, r.date_uploaded)
      .bind(10, r.date_last_updated)
      .bind(11, r.date_processed)
      .bind(12, r.date_removed)
      .bind(13, r.date_category_updated)
      .bind(14, r.date_changed)
      .bind(15, r.date_activity)
      .run();
}

void insert_category(Store& store, const CategoryRow& r) {
  store
      .prepare("INSERT INTO vault_categories (" + std::string(kCategoryColumns) + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind(1, r.category_id)
      .bind(2, r.user_id)
      .bind(3, r.name)
      .bind(4, r.date_created)
      .bind(5, r.date_removed)
      .bind(6, r.date_changed)
      .run();
}

void update_category(Store& store, const CategoryRow& r) {
  // Only name, date_removed and date_changed can change after insert.
  store.prepare("UPDATE vault_categories SET name = ?2, date_removed = ?3, date_changed = ?4 WHERE category_id = ?1")
      .bind(1, r.category_id)
      .bind(2, r.name)
      .bind(3, r.date_removed)
      .bind(4, r.date_changed)
      .run();
}

// date_uploaded falls back to date_created, so the field is always present. Without delta, the
// processed, removed and move dates are left out. A move is compared as text against moved_after:
// a later date is included, and an equal one is omitted.
nlohmann::json file_json(const FileRow& row, const DeltaFields* delta) {
  nlohmann::json out = {
      {"file_id", row.file_id},
      {"name", row.name},
      {"description", row.description},
      {"content_type", row.content_type},
      {"size", row.size},
      {"storage_key", row.storage_key},
      {"category_id", row.category_id},
      {"has_thumbnail", row.has_thumbnail},
      {"status", {{"status_id", static_cast<int>(row.status)}, {"description", status_description(row.status)}}},
      {"date_uploaded", row.date_uploaded.value_or(row.date_created)},
  };
  if (row.correlation_id) out["correlation_id"] = *row.correlation_id;
  if (row.date_last_updated) out["date_last_updated"] = *row.date_last_updated;
  if (delta) {
    if (row.date_processed) out["date_processed"] = *row.date_processed;
    if (row.date_removed) out["date_removed"] = *row.date_removed;
    if (row.date_category_updated && *row.date_category_updated > delta->moved_after) {
      out["date_category_updated"] = *row.date_category_updated;
    }
  }
  return out;
}

// count comes from the caller, for example from file_count; date_removed appears only once it is
// set.
nlohmann::json category_json(const CategoryRow& row, std::int64_t count) {
  nlohmann::json out = {
      {"category_id", row.category_id},
      {"name", row.name},
      {"date_created", row.date_created},
      {"file_count", count},
  };
  if (row.date_removed) out["date_removed"] = *row.date_removed;
  return out;
}

nlohmann::json removed_file_json(const FileRow& row) {
  // Carries the folder, the file and its storage key, so the receiver can drop both the listing
  // entry and the stored bytes.
  return {{"category_id", row.category_id}, {"file_id", row.file_id}, {"storage_key", row.storage_key}};
}

}  // namespace talvo::vault
