/*
 * Lets workspace members upload, list, change, delete and fetch conversation files, and routes
 * their bytes through the vault's chunk storage and processing. WorkspaceUploads marks a file's
 * contents complete and starts processing with the shared WorkspaceProcessing. WorkspaceProcessing
 * then records each state on the attachment row, touches the owning message and publishes events
 * to the members. FileRoutes serves the member routes and copies conversation files into the
 * caller's vault. For sends, take_references checks and copies what a body names by id,
 * share_bytes fills the copies' new storage keys before their records are stored, and
 * discard_bytes undoes it.
 */
#include "workspaces/workspace_files.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "content/content_service.hpp"
#include "content/content_store.hpp"
#include "content/content_urls.hpp"
#include "core/records.hpp"
#include "core/validate.hpp"
#include "notes/note_service.hpp"
#include "passwords/password_service.hpp"
#include "vault/processing.hpp"
#include "vault/thumbnails.hpp"
#include "vault/vault_records.hpp"
#include "vault_storage/chunk_storage.hpp"

namespace talvo::workspaces {
namespace {

using nlohmann::json;
using vault::FileStatus;

// Counted on the raw array before duplicates are dropped, so 101 entries fail even when most of
// them repeat.
constexpr std::size_t kMaxReferences = 100;
// These limits are compared with std::string::size, the byte length of the text.
constexpr std::size_t kMaxFileName = 1024;
constexpr std::size_t kMaxDescription = 10000;

// Statuses are stored as integers in status_id; this is the conversion used for every comparison
// here.
int status_number(FileStatus status) { return static_cast<int>(status); }

// The same 404 covers a missing file, a malformed id and a file of another workspace, so callers
// cannot tell them apart.
[[noreturn]] void no_such_file() { throw ApiError(404, "file-not-found", "There is no such file."); }

// A missing or null field gives an empty list. Otherwise it must be an array of at most 100
// strings. Repeats are dropped and first-seen order is kept, e.g. ["a","b","a"] gives ["a","b"].
// Only the type is checked here, not the id format.
std::vector<std::string> reference_list(const json& body, const char* field) {
  std::vector<std::string> ids;
  const auto it = body.find(field);
  if (it == body.end() || it->is_null()) return ids;
  if (!it->is_array()) throw_invalid_request(std::string("The field `") + field + "` must be a list of identifiers.");
  if (it->size() > kMaxReferences) throw_invalid_request(std::string("`") + field + "` may name at most 100 items.");
  std::set<std::string> seen;
  for (const json& id : *it) {
    if (!id.is_string()) throw_invalid_request(std::string("The field `") + field + "` must hold texts only.");
    // std::set::insert reports true only the first time an id is seen.
    if (seen.insert(id.get<std::string>()).second) ids.push_back(id.get<std::string>());
  }
  return ids;
}

// Quarantined is tested first so a blocked file gets its own code; every other status except
// Available gives file-not-available.
void require_available(int status_id) {
  if (status_id == status_number(FileStatus::Quarantined)) {
    throw ApiError(409, "file-quarantined", "This file was blocked by the threat scan.");
  }
  if (status_id != status_number(FileStatus::Available)) {
    throw ApiError(409, "file-not-available", "This file is not available yet.");
  }
}

// A copy of a stored file in a conversation: its own record and key, the same bytes.
AttachmentRow copy_of(std::string name, std::string content_type, std::int64_t size, std::string description,
                      bool has_thumbnail, const std::string& sender_id, const std::string& stamp) {
  // The fresh storage key holds no bytes until share_bytes copies the source into it. The row is
  // Available and complete, with requested, uploaded and processed dates all set to one stamp, so
  // it never enters processing. message_id and workspace_id are left for the caller to fill.
  AttachmentRow row;
  row.file_id = new_record_id();
  row.storage_key = new_content_key();
  row.name = std::move(name);
  row.content_type = std::move(content_type);
  row.size = size;
  row.description = std::move(description);
  row.has_thumbnail = has_thumbnail;
  row.status_id = status_number(FileStatus::Available);
  row.contents_complete = true;
  row.uploaded_by = sender_id;
  row.date_requested = stamp;
  row.date_uploaded = stamp;
  row.date_processed = stamp;
  return row;
}

// Replaces any status in a frozen note or password record with status 1, "Available", so shared
// items carry the same status shape as settled files.
json with_available_status(json record) {
  record["status"] = {{"status_id", 1}, {"description", "Available"}};
  return record;
}

// Message text wins. Otherwise one file gives "Sent a file: report.pdf" and three give "Sent 3
// files".
std::string notification_body(const MessageRow& message, const std::vector<AttachmentRow>& files) {
  if (!message.content.empty()) return message.content;
  if (files.size() == 1) return "Sent a file: " + files.front().name;
  return "Sent " + std::to_string(files.size()) + " files";
}

// Conversation files through the vault's processing steps; each state is told to the members.
class WorkspaceProcessing final : public vault::ProcessingTarget {
 public:
  // Keeps a reference only, so the context must outlive this object and every route that holds it.
  explicit WorkspaceProcessing(ServiceContext& context) : context_(context) {}

  // Returns nullopt when the row is gone, e.g. deleted while processing. The fifth field of
  // ProcessedFile is always false for conversation files.
  std::optional<vault::ProcessedFile> find(const std::string& file_id) override {
    auto row = find_attachment(context_.store, file_id);
    if (!row) return std::nullopt;
    return vault::ProcessedFile{row->file_id, row->storage_key, row->content_type,
                                static_cast<FileStatus>(row->status_id), false, row->contents_complete,
                                row->threat_found};
  }

  // The files of one message start together, as the vault's files of one request do.
  bool others_still_uploading(const std::string& file_id) override {
    // Asks whether any file of the same message still lacks complete contents and had activity
    // after the idle cutoff. Files idle longer than vault::kBatchIdleTimeout stop counting. A
    // missing row answers false.
    auto row = find_attachment(context_.store, file_id);
    if (!row) return false;
    // The cutoff is compared as an ISO-8601 string against date_activity, which orders correctly
    // only when both use the same format.
    const std::string idle_since = iso8601(context_.clock.now() - vault::kBatchIdleTimeout);
    Statement s = context_.store.prepare(
        "SELECT 1 FROM workspace_attachments WHERE message_id = ?1 AND contents_complete = 0 AND date_activity > ?2");
    s.bind(1, row->message_id).bind(2, idle_since);
    return s.step();
  }

  // A missing row is ignored. The Processing state stores only the status and touches the message,
  // without events. Any other state also records the thumbnail flag and processed date, tells
  // every member including the uploader, and then checks whether the whole message has settled.
  void settle(const std::string& file_id, FileStatus status, bool has_thumbnail) override {
    auto row = find_attachment(context_.store, file_id);
    if (!row) return;
    row->status_id = status_number(status);
    if (status != FileStatus::Processing) {
      row->has_thumbnail = has_thumbnail;
      row->date_processed = iso8601(context_.clock.now());
    }
    // A client that was away when the file settled finds the message by its next delta pull.
    context_.store.transaction([&] {
      update_attachment(context_.store, *row);
      touch_message(context_.store, row->message_id, iso8601(context_.clock.now()));
    });
    if (status == FileStatus::Processing) return;
    const std::vector<std::string> members = member_ids(context_.store, row->workspace_id);
    context_.events.publish(members,
                            status == FileStatus::Quarantined ? "new-workspace-file-quarantined"
                                                              : "new-workspace-file-available",
                            attachment_json(context_.store, *row, true));
    // Runs after each final state, so the file that settles last is the one that triggers the
    // message-wide event.
    announce_when_all_processed(*row, members);
  }

 private:
  // Once no file of the message is waiting or processing, the other members hear of it once.
  void announce_when_all_processed(const AttachmentRow& row, std::vector<std::string> members) {
    const std::vector<AttachmentRow> files = attachments_of(context_.store, row.message_id);
    const bool settled = std::all_of(files.begin(), files.end(), [](const AttachmentRow& file) {
      return file.status_id != status_number(FileStatus::WaitingForContents) &&
             file.status_id != status_number(FileStatus::Processing);
    });
    const auto message = find_message(context_.store, row.workspace_id, row.message_id);
    if (!settled || !message) return;
    // The sender is left out of this event.
    std::erase(members, message->sender_id);
    if (members.empty()) return;
    context_.events.publish(members, "workspace-files-processed",
                            {{"workspace_id", row.workspace_id},
                             {"message_id", row.message_id},
                             {"sent_by", user_summary(context_.store, message->sender_id)},
                             {"notification_body", notification_body(*message, files)},
                             {"attachments", attachments_json(context_.store, row.message_id)}});
  }

  ServiceContext& context_;
};

// Attachments have no separate flag for the last StoredUpload field, so it is always false.
StoredUpload upload_of(const AttachmentRow& row) {
  return {row.file_id, row.storage_key, row.size, row.correlation_id, row.contents_complete, false};
}

// A member's file of a conversation they are in, named by {workspace_id} and {file_id}; 404 for
// anything they cannot see, as for the workspace itself.
AttachmentRow visible_file(Store& store, const RequestContext& call) {
  // Checks run in order: malformed ids give the file 404, a non-member gets the workspace 404,
  // then the file must exist and belong to that workspace.
  const std::string& workspace_id = call.param("workspace_id");
  const std::string& file_id = call.param("file_id");
  if (!is_record_id(workspace_id) || !is_record_id(file_id)) no_such_file();
  if (!find_membership(store, workspace_id, call.user_id())) throw ApiError(404, "not-found", "No such workspace.");
  auto row = find_attachment(store, file_id);
  if (!row || row->workspace_id != workspace_id) no_such_file();
  return std::move(*row);
}

// Only the uploader changes, deletes or sends the contents of a file.
AttachmentRow own_file(Store& store, const RequestContext& call) {
  // Visibility is checked before ownership, so non-members see 404 rather than 403.
  AttachmentRow row = visible_file(store, call);
  if (row.uploaded_by != call.user_id()) throw ApiError(403, "forbidden", "This file was shared by another member.");
  return row;
}

class WorkspaceUploads final : public StorageTarget {
 public:
  WorkspaceUploads(ServiceContext& context, std::shared_ptr<WorkspaceProcessing> processing)
      : context_(context), processing_(std::move(processing)) {}

  // The tables the chunk engine reads and writes for this storage area.
  std::string_view files_table() const override { return "workspace_attachments"; }
  std::string_view uploads_table() const override { return "workspace_uploads"; }
  std::string_view chunks_table() const override { return "workspace_upload_chunks"; }

  StoredUpload require_own(const RequestContext& call) override { return upload_of(own_file(context_.store, call)); }

  std::optional<StoredUpload> find(const std::string& file_id) override {
    auto row = find_attachment(context_.store, file_id);
    if (!row) return std::nullopt;
    return upload_of(*row);
  }

  // A missing row is ignored. date_activity is written with its own statement and then feeds the
  // idle cutoff in others_still_uploading. Processing uses the same WorkspaceProcessing instance
  // that resumes work at startup.
  void contents_stored(const std::string& file_id, bool threat_found) override {
    auto row = find_attachment(context_.store, file_id);
    if (!row) return;
    const std::string now = iso8601(context_.clock.now());
    row->contents_complete = true;
    row->threat_found = threat_found;
    row->date_uploaded = now;
    update_attachment(context_.store, *row);
    context_.store.prepare("UPDATE workspace_attachments SET date_activity = ?2 WHERE file_id = ?1")
        .bind(1, file_id)
        .bind(2, now)
        .run();
    vault::start_processing(context_, processing_, file_id);
  }

 private:
  ServiceContext& context_;
  std::shared_ptr<WorkspaceProcessing> processing_;
};

class FileRoutes {
 public:
  // One FileRoutes serves every route. Its content store and URL signer are opened once from
  // data_dir.
  explicit FileRoutes(ServiceContext& context)
      : context_(context),
        store_(context.store),
        contents_(context.config.data_dir),
        signer_(ContentUrlSigner::open(context.config.data_dir)) {}

  // A malformed id and a workspace the caller is not in give the same 404.
  Response list(RequestContext& call) {
    const std::string& workspace_id = call.param("workspace_id");
    if (!is_record_id(workspace_id) || !find_membership(store_, workspace_id, call.user_id())) {
      throw ApiError(404, "not-found", "No such workspace.");
    }
    json out = json::array();
    for (const AttachmentRow& row : files_of_workspace(store_, workspace_id)) {
      out.push_back(attachment_json(store_, row, true));
    }
    return Response::json(200, out);
  }

  // Lists files from every workspace the caller is a member of; it takes no path parameter.
  Response list_all(RequestContext& call) {
    json out = json::array();
    for (const AttachmentRow& row : files_of_member(store_, call.user_id())) {
      out.push_back(attachment_json(store_, row, true));
    }
    return Response::json(200, out);
  }

  // The message request has created the record already; its uploader is answered it, ready for
  // the contents.
  Response initiate(RequestContext& call) {
    // Only the uploader passes own_file. Nothing is written; the record is returned as it stands.
    return Response::json(200, attachment_json(store_, own_file(store_, call), true));
  }

  // The name is required, non-blank and at most 1024 bytes. A missing description keeps the old
  // one, and a given one replaces it, even when empty. The message is touched so delta pulls pick
  // up the change, and every member, including the caller, gets the event.
  Response update_metadata(RequestContext& call) {
    AttachmentRow row = own_file(store_, call);
    const json& body = call.json();
    row.name = require_string(body, "name");
    if (is_blank(row.name) || row.name.size() > kMaxFileName) {
      throw_invalid_request("A file name must be 1 to 1024 characters long.");
    }
    if (auto text = optional_string(body, "description")) {
      if (text->size() > kMaxDescription) throw_invalid_request("A description must be at most 10000 characters long.");
      row.description = std::move(*text);
    }
    row.date_last_updated = iso8601(context_.clock.now());
    store_.transaction([&] {
      update_attachment(store_, row);
      touch_message(store_, row.message_id, *row.date_last_updated);
    });
    const json record = attachment_json(store_, row, true);
    context_.events.publish(member_ids(store_, row.workspace_id), "workspace-file-updated", record);
    return Response::json(200, record);
  }

  // The record delete and the message touch commit together. Bytes are scheduled for removal only
  // afterwards, so a failed transaction leaves them in place. The response is the same payload the
  // members receive.
  Response remove(RequestContext& call) {
    const AttachmentRow row = own_file(store_, call);
    store_.transaction([&] {
      delete_attachment(store_, row.file_id);
      touch_message(store_, row.message_id, iso8601(context_.clock.now()));
    });
    discard_bytes(context_, {row.storage_key});
    const json removed = {{"file_id", row.file_id},
                          {"message_ids", json::array({row.message_id})},
                          {"workspace_id", row.workspace_id},
                          {"storage_key", row.storage_key}};
    context_.events.publish(member_ids(store_, row.workspace_id), "workspace-file-removed", removed);
    return Response::json(200, removed);
  }

  Response contents_link(RequestContext& call) {
    const AttachmentRow row = visible_file(store_, call);
    require_available(row.status_id);
    // The link stops working kContentLinkLifetime seconds from now. The signature covers the
    // storage key, content type and expiry.
    const std::int64_t expires = context_.clock.unix_seconds() + kContentLinkLifetime.count();
    const std::string url = context_.config.public_base_url +
                            signer_.signed_path(ContentArea::Vault, row.storage_key, row.content_type, expires);
    // The URL is answered as plain text, not JSON.
    return Response::bytes("text/plain; charset=utf-8", url);
  }

  Response thumbnail(RequestContext& call) {
    // The size is validated before the access checks, so a bad size gives 400 even for files the
    // caller cannot see.
    const auto size = vault::parse_thumbnail_size(call.param("size"));
    if (!size) throw_invalid_request("The thumbnail size must be sm, md or lg.");
    const AttachmentRow row = visible_file(store_, call);
    if (!row.has_thumbnail || row.status_id != status_number(FileStatus::Available)) {
      throw ApiError(404, "thumbnail-not-found", "This file has no thumbnail.");
    }
    const std::string scaled = vault::thumbnail_name(row.storage_key, vault::thumbnail_size_name(*size));
    // A stored scaled image wins. Its type is detected from its first 8 bytes, or from an empty
    // string when that read fails.
    if (const auto length = contents_.size_of(ContentArea::VaultThumbnails, scaled)) {
      const auto head = contents_.read(ContentArea::VaultThumbnails, scaled, 0, 8);
      return private_file(std::string(vault::thumbnail_content_type(head.value_or(""))),
                          contents_.path_of(ContentArea::VaultThumbnails, scaled), *length);
    }
    // Without a scaled image, the original is served under its own content type, but only up to
    // kMaxThumbnailSourceBytes.
    const auto length = contents_.size_of(ContentArea::Vault, row.storage_key);
    if (!length || *length > vault::kMaxThumbnailSourceBytes) {
      throw ApiError(404, "thumbnail-not-found", "This file has no thumbnail.");
    }
    return private_file(row.content_type, contents_.path_of(ContentArea::Vault, row.storage_key), *length);
  }

  // Conversation files into the caller's own folder: new vault files sharing the bytes.
  Response import_into_vault(RequestContext& call) {
    const std::string& workspace_id = call.param("workspace_id");
    if (!is_record_id(workspace_id) || !find_membership(store_, workspace_id, call.user_id())) {
      throw ApiError(404, "not-found", "No such workspace.");
    }
    const json& body = call.json();
    const std::string category_id = require_string(body, "category_id");
    const std::vector<std::string> ids = reference_list(body, "file_ids");
    if (ids.empty()) throw_invalid_request("The field `file_ids` must name at least one file.");
    std::optional<std::string> new_description = optional_string(body, "new_description");
    if (new_description && new_description->size() > kMaxDescription) {
      throw_invalid_request("A description must be at most 10000 characters long.");
    }
    (void)vault::require_own_category(store_, category_id, call.user_id());

    const std::string stamp = iso8601(context_.clock.now());
    const std::string batch_id = new_record_id();
    std::vector<vault::FileRow> rows;
    std::vector<std::pair<std::string, std::string>> bytes;
    std::int64_t total = 0;
    for (const std::string& id : ids) {
      auto file = is_record_id(id) ? find_attachment(store_, id) : std::nullopt;
      if (!file || file->workspace_id != workspace_id) no_such_file();
      require_available(file->status_id);
      vault::FileRow row;
      row.file_id = new_record_id();
      row.user_id = call.user_id();
      row.category_id = category_id;
      row.batch_id = batch_id;
      row.name = file->name;
      // A non-empty new_description replaces every copy's description; an empty one keeps each
      // original.
      row.description = new_description && !new_description->empty() ? *new_description : file->description;
      row.content_type = file->content_type;
      row.size = file->size;
      row.storage_key = new_content_key();
      row.status = FileStatus::Available;
      row.has_thumbnail = file->has_thumbnail;
      row.contents_complete = true;
      row.date_created = stamp;
      row.date_uploaded = stamp;
      row.date_processed = stamp;
      row.date_changed = stamp;
      row.date_activity = stamp;
      total += row.size;
      bytes.emplace_back(file->storage_key, row.storage_key);
      rows.push_back(std::move(row));
    }
    const std::int64_t quota = context_.config.vault_quota_bytes;
    // Written as a subtraction so usage plus total cannot overflow. Example: quota 100, usage 70
    // and total 40 gives 70 > 60, so the request is rejected.
    if (total > quota || vault::vault_usage(store_, call.user_id()) > quota - total) {
      throw ApiError(400, "vault-size-limit-exceeded", "Vault storage limit has been exceeded.");
    }
    SharedByReference linked;
    linked.bytes = bytes;
    // Bytes are copied before any row is inserted, and share_bytes undoes its own partial copies
    // if one fails.
    share_bytes(context_, linked);
    json created = json::array();
    try {
      store_.transaction([&] {
        for (const vault::FileRow& row : rows) {
          vault::insert_file(store_, row);
          created.push_back(vault::file_json(row));
        }
      });
    } catch (...) {
      std::vector<std::string> keys;
      for (const auto& [from, to] : bytes) keys.push_back(to);
      discard_bytes(context_, keys);
      throw;
    }
    // One imported file is answered as an object with the singular event; several are answered as
    // an array with the plural event.
    if (created.size() == 1) {
      context_.events.publish({call.user_id()}, "new-vault-file-imported-from-workspace", created.front());
      return Response::json(200, created.front());
    }
    context_.events.publish({call.user_id()}, "new-vault-files-imported-from-workspace", created);
    return Response::json(200, created);
  }

 private:
  // Sends the whole file from offset 0, cacheable privately for an hour, with content-type
  // sniffing disabled.
  static Response private_file(std::string type, std::filesystem::path path, std::uint64_t length) {
    Response response = Response::file_part(std::move(type), std::move(path), 0, length);
    response.headers.emplace_back("Cache-Control", "private, max-age=3600");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
  }

  ServiceContext& context_;
  Store& store_;
  ContentStore contents_;
  ContentUrlSigner signer_;
};

}  // namespace

// Reads vault, conversation, note and password ids in that order, each list capped and
// deduplicated by reference_list. The first failing id aborts the request. A conversation file may
// come from any workspace the sender belongs to. Nothing is stored; only rows, frozen items and
// key pairs are built.
SharedByReference take_references(ServiceContext& context, const json& body, const std::string& sender_id,
                                  const std::string& stamp) {
  Store& store = context.store;
  SharedByReference shared;
  for (const std::string& id : reference_list(body, "vault_attachment_ids")) {
    const vault::FileRow file = vault::require_own_file(store, id, sender_id);
    require_available(static_cast<int>(file.status));
    AttachmentRow row = copy_of(file.name, file.content_type, file.size, file.description, file.has_thumbnail,
                                sender_id, stamp);
    shared.bytes.emplace_back(file.storage_key, row.storage_key);
    shared.files.push_back(std::move(row));
  }
  for (const std::string& id : reference_list(body, "workspace_attachment_ids")) {
    // A malformed id skips the lookup and gives the same 404 as a missing file.
    auto file = is_record_id(id) ? find_attachment(store, id) : std::nullopt;
    if (!file || !find_membership(store, file->workspace_id, sender_id)) no_such_file();
    require_available(file->status_id);
    AttachmentRow row = copy_of(file->name, file->content_type, file->size, file->description, file->has_thumbnail,
                                sender_id, stamp);
    shared.bytes.emplace_back(file->storage_key, row.storage_key);
    shared.files.push_back(std::move(row));
  }
  for (const std::string& id : reference_list(body, "note_attachment_ids")) {
    auto record = own_note_record(store, id, sender_id);
    if (!record) throw ApiError(404, "note-not-found", "There is no such note.");
    shared.items.push_back({"note", id, with_available_status(std::move(*record))});
  }
  for (const std::string& id : reference_list(body, "password_attachment_ids")) {
    auto record = own_password_record(store, id, sender_id);
    if (!record) throw ApiError(404, "password-not-found", "There is no such password entry.");
    shared.items.push_back({"password", id, with_available_status(std::move(*record))});
  }
  return shared;
}

// Copies pairs in order. When one fails, only the keys already filled are discarded, later pairs
// are never tried, and the failure becomes a 409. Only std::exception is caught.
void share_bytes(ServiceContext& context, const SharedByReference& shared) {
  const ContentStore contents(context.config.data_dir);
  std::vector<std::string> done;
  try {
    for (const auto& [from, to] : shared.bytes) {
      vault::share_stored_bytes(contents, from, to);
      done.push_back(to);
    }
  } catch (const std::exception&) {
    discard_bytes(context, done);
    throw ApiError(409, "file-not-available", "The contents of a shared file are gone.");
  }
}

// Each key becomes a FileRow with only storage_key set, since remove_stored_bytes_later takes a
// row. An empty list does nothing.
void discard_bytes(ServiceContext& context, const std::vector<std::string>& storage_keys) {
  for (const std::string& key : storage_keys) {
    vault::FileRow gone;
    gone.storage_key = key;
    vault::remove_stored_bytes_later(context, gone);
  }
}

// Zero or negative sizes are invalid. A size equal to vault_file_limit_bytes is still accepted.
void check_file_size(const ServiceContext& context, std::int64_t size) {
  if (size < 1) throw_invalid_request("A file must hold at least 1 byte.");
  if (size > context.config.vault_file_limit_bytes) {
    throw ApiError(400, "file-size-limit-exceeded", "File size is greater than the allowed limit.");
  }
}

void register_workspace_file_routes(Router& router, ServiceContext& context) {
  // This single processing object is shared by the upload storage and the restart resume below.
  auto processing = std::make_shared<WorkspaceProcessing>(context);
  auto route = member_handlers(std::make_shared<FileRoutes>(context));
  const std::string file = "/workspaces/{workspace_id}/files/{file_id}";
  router.under("/workspace")
      .add("GET", "/workspaces/files", Access::User, route(&FileRoutes::list_all))
      .add("GET", "/workspaces/{workspace_id}/files", Access::User, route(&FileRoutes::list))
      .add("PUT", file + "/initiate", Access::User, route(&FileRoutes::initiate))
      .add("PUT", file + "/metadata", Access::User, route(&FileRoutes::update_metadata))
      .add("DELETE", file, Access::User, route(&FileRoutes::remove))
      .add("GET", file + "/contents", Access::User, route(&FileRoutes::contents_link))
      .add("GET", file + "/thumbnails/{size}", Access::User, route(&FileRoutes::thumbnail));
  router.under("/household")
      .add("POST", "/files/from-workspace/{workspace_id}/files", Access::User, route(&FileRoutes::import_into_vault));
  register_chunk_storage(router, context, "/workspace-files", file,
                         std::make_shared<WorkspaceUploads>(context, processing));

  // At startup, collects rows whose contents are complete but whose status is still 1 or 2. The
  // statement's scope ends before resume_processing runs.
  std::vector<std::pair<std::string, FileStatus>> unfinished;
  {
    Statement s = context.store.prepare(
        "SELECT file_id, status_id FROM workspace_attachments WHERE contents_complete = 1 AND status_id IN (1, 2)");
    while (s.step()) unfinished.emplace_back(s.text(0), static_cast<FileStatus>(s.integer(1)));
  }
  vault::resume_processing(context, processing, unfinished);
}

}  // namespace talvo::workspaces
