/*
 * Plugs vault files into the shared chunk storage: VaultUploads names the tables to use, finds a
 * file, checks the caller owns it and passes on stored contents. migrate_vault_storage creates the
 * upload and chunk tables, and register_vault_storage_routes drops uploads of removed files before
 * mounting the routes.
 */
#include "vault_storage/vault_storage_service.hpp"

#include <memory>

#include "vault/processing.hpp"
#include "vault/vault_records.hpp"

namespace talvo {
namespace {

using namespace vault;

// The last field is true exactly when the file row has a removal date.
StoredUpload upload_of(const FileRow& row) {
  return {row.file_id, row.storage_key, row.size, row.correlation_id, row.contents_complete,
          row.date_removed.has_value()};
}

// Chunks of the caller's own vault files.
class VaultUploads final : public StorageTarget {
 public:
  explicit VaultUploads(ServiceContext& context) : context_(context) {}

  std::string_view files_table() const override { return "vault_files"; }
  std::string_view uploads_table() const override { return "vault_uploads"; }
  std::string_view chunks_table() const override { return "vault_upload_chunks"; }

  // Ownership is checked by require_own_file with the file_id path parameter and the caller's user
  // id.
  StoredUpload require_own(const RequestContext& call) override {
    return upload_of(require_own_file(context_.store, call.param("file_id"), call.user_id()));
  }

  // Unlike require_own there is no owner check; nullopt when no row has this id.
  std::optional<StoredUpload> find(const std::string& file_id) override {
    auto row = find_file(context_.store, file_id);
    if (!row) return std::nullopt;
    return upload_of(*row);
  }

  // Does nothing when the file row is gone by then.
  void contents_stored(const std::string& file_id, bool threat_found) override {
    auto row = find_file(context_.store, file_id);
    if (row) vault::contents_stored(context_, *row, threat_found);
  }

 private:
  ServiceContext& context_;
};

}  // namespace

void migrate_vault_storage(Store& store) {
  // The steps stay in this order; the second adds received_chunks and fills it from chunk rows
  // already present, so existing uploads start with the right count.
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
      // The count of distinct chunks, kept as they arrive instead of counted per chunk.
      R"sql(
        ALTER TABLE vault_uploads ADD COLUMN received_chunks INTEGER NOT NULL DEFAULT 0;
        UPDATE vault_uploads SET received_chunks =
          (SELECT COUNT(*) FROM vault_upload_chunks c WHERE c.file_id = vault_uploads.file_id);
      )sql",
  });
}

void register_vault_storage_routes(Router& router, ServiceContext& context) {
  // Uploads of files deleted meanwhile will never complete.
  context.store.exec(
      "DELETE FROM vault_uploads WHERE file_id IN (SELECT file_id FROM vault_files WHERE date_removed IS NOT NULL)");
  register_chunk_storage(router, context, "/vault-files", "/files/{file_id}", std::make_shared<VaultUploads>(context));
}

}  // namespace talvo
