/*
 * Serves the household vault: folders (categories), file records, the delta pull, moves, detail
 * edits, deletes, signed content links and thumbnails. One VaultRoutes object answers every route.
 * It checks the request body with the helpers above before it touches the store, so a bad request
 * changes nothing. Multi-row changes run inside one store transaction. Events go to the user's
 * devices and stored bytes are scheduled for removal only after the rows are written. Every
 * removal is a soft delete: the row stays with a date_removed and a changed date, so the delta
 * pull can report it.
 */
#include "vault/vault_service.hpp"

#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "content/content_service.hpp"
#include "content/content_store.hpp"
#include "content/content_urls.hpp"
#include "core/records.hpp"
#include "core/validate.hpp"
#include "vault/processing.hpp"
#include "vault/thumbnails.hpp"
#include "vault/vault_records.hpp"

namespace talvo {
namespace {

using nlohmann::json;
using namespace vault;

// Limits on request fields and list lengths; each is enforced by the helpers or handlers below,
// and each matching error message repeats its number.
constexpr std::size_t kMaxFolderName = 200;
constexpr std::size_t kMaxFileName = 1024;
constexpr std::size_t kMaxDescription = 10000;
constexpr std::size_t kMaxContentType = 255;
constexpr std::size_t kMaxCorrelationId = 100;
constexpr std::size_t kMaxFilesPerRequest = 100;
constexpr std::size_t kMaxNamesPerRequest = 100;
constexpr std::size_t kMaxIdsPerRequest = 1000;
// Changes this close before the client's last pull are sent again: the client takes its
// timestamp after applying our answer, so a change made meanwhile would otherwise be missed.
// Applying a change twice is harmless.
constexpr std::chrono::seconds kDeltaOverlap{5};

// One entry of the fixed list of suggested folders; `common` is sent as is_common.
struct TemplateCategory {
  const char* id;
  const char* name;
  bool common;
};

constexpr TemplateCategory kTemplateCategories[] = {
    {"t01", "Identification", true},   {"t02", "Medical", true},       {"t03", "Insurance", true},
    {"t04", "Finances", true},         {"t05", "Taxes", true},         {"t06", "Estate Planning", true},
    {"t07", "Home & Property", false}, {"t08", "Vehicles", false},     {"t09", "Education", false},
    {"t10", "Employment", false},      {"t11", "Legal", false},        {"t12", "Pets", false},
    {"t13", "Travel", false},          {"t14", "Receipts", false},     {"t15", "Photos & Videos", false},
    {"t16", "Warranties & Manuals", false},
};

// Returns a shared null json when the key is missing, so callers such as folder_name report a
// wrong type instead of failing on the lookup.
const json& field(const json& body, const char* name) {
  static const json absent;
  auto it = body.find(name);
  return it == body.end() ? absent : *it;
}

std::string folder_name(const json& value) {
  if (!value.is_string()) throw_invalid_request("A folder name must be a text.");
  std::string name = value.get<std::string>();
  if (is_blank(name)) throw_invalid_request("A folder name must not be blank.");
  if (name.size() > kMaxFolderName) throw_invalid_request("A folder name must be at most 200 characters long.");
  return name;
}

std::string file_name(const json& body) {
  std::string name = require_string(body, "name");
  if (is_blank(name)) throw_invalid_request("A file name must not be blank.");
  if (name.size() > kMaxFileName) throw_invalid_request("A file name must be at most 1024 characters long.");
  return name;
}

// An absent description yields `fallback`: new files pass "" and update_metadata passes the
// current text, so leaving the field out keeps it.
std::string description(const json& body, std::string fallback) {
  auto text = optional_string(body, "description");
  if (!text) return fallback;
  if (text->size() > kMaxDescription) throw_invalid_request("A description must be at most 10000 characters long.");
  return std::move(*text);
}

// The media type is sent back in a header of content links, so only visible ASCII is taken.
std::string content_type(const json& body) {
  // The `type` field is only consulted when `content_type` is missing or empty; when both are, the
  // generic binary type is used.
  auto type = optional_string(body, "content_type");
  if (!type || type->empty()) type = optional_string(body, "type");
  if (!type || type->empty()) return "application/octet-stream";
  if (type->size() > kMaxContentType) throw_invalid_request("A content type must be at most 255 characters long.");
  // Bytes above 0x7e are refused whether char is signed (they compare below 0x20) or unsigned.
  for (char c : *type) {
    if (c < 0x20 || c > 0x7e) throw_invalid_request("A content type may only hold visible ASCII characters.");
  }
  return std::move(*type);
}

// Returns the ids in first-seen order without repeats, so ["a","b","a"] yields ["a","b"]. The size
// limit applies to the list as sent, before repeats are dropped.
std::vector<std::string> id_list(const json& body, const char* field) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_array() || it->empty()) {
    throw_invalid_request(std::string("The field `") + field + "` must be a non-empty list of identifiers.");
  }
  if (it->size() > kMaxIdsPerRequest) throw_invalid_request("At most 1000 files can be changed at once.");
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const json& id : *it) {
    if (!id.is_string()) throw_invalid_request(std::string("The field `") + field + "` must hold texts only.");
    if (seen.insert(id.get<std::string>()).second) ids.push_back(id.get<std::string>());
  }
  return ids;
}

// The HTTP handlers of the vault; each checks ownership through require_own_category or
// require_own_file with the caller's user id.
class VaultRoutes {
 public:
  explicit VaultRoutes(ServiceContext& context)
      : context_(context),
        store_(context.store),
        contents_(context.config.data_dir),
        signer_(ContentUrlSigner::open(context.config.data_dir)) {}

  Response list_files(RequestContext& call) {
    const auto last_pulled_at = call.query("last_pulled_at");
    // With last_pulled_at the answer is the delta object from delta(); without it, the full list
    // of folders with their files.
    if (last_pulled_at) return Response::json(200, delta(call.user_id(), *last_pulled_at));

    std::map<std::string, json> files_by_category;
    // Files whose category does not appear among the user's categories are grouped here but never
    // sent.
    for (const FileRow& row : files_of_user(store_, call.user_id())) {
      files_by_category[row.category_id].push_back(file_json(row));
    }
    json folders = json::array();
    for (const CategoryRow& category : categories_of_user(store_, call.user_id())) {
      json& files = files_by_category[category.category_id];
      // operator[] creates a null entry for a folder without files; it becomes [] so every folder
      // carries a files array.
      if (files.is_null()) files = json::array();
      json folder = category_json(category, static_cast<std::int64_t>(files.size()));
      folder["files"] = std::move(files);
      folders.push_back(std::move(folder));
    }
    return Response::json(200, folders);
  }

  Response template_categories(RequestContext&) {
    json out = json::array();
    for (const TemplateCategory& t : kTemplateCategories) {
      out.push_back({{"template_category_id", t.id}, {"template_name", t.name}, {"is_common", t.common}});
    }
    return Response::json(200, out);
  }

  Response category_file_count(RequestContext& call) {
    const CategoryRow category = require_own_category(store_, call.param("category_id"), call.user_id());
    return Response::json(200, {{"count", file_count(store_, category.category_id)}});
  }

  Response create_categories(RequestContext& call) {
    const json& body = call.json();
    // The batch form: every name is checked before the transaction, so one bad name creates no
    // folder. An empty list creates nothing, sends no event and returns [].
    if (auto names = body.find("names"); names != body.end()) {
      if (!names->is_array()) throw_invalid_request("The field `names` must be a list of folder names.");
      if (names->size() > kMaxNamesPerRequest) throw_invalid_request("At most 100 folders can be created at once.");
      std::vector<std::string> checked;
      for (const json& name : *names) checked.push_back(folder_name(name));
      json created = json::array();
      store_.transaction([&] {
        for (const std::string& name : checked) created.push_back(new_category(call.user_id(), name));
      });
      // The batch publishes one event with all new folders; the single form publishes its own
      // event name.
      if (!created.empty()) context_.events.publish({call.user_id()}, "new-vault-categories", created);
      return Response::json(200, created);
    }
    const std::string name = folder_name(field(body, "name"));
    json created = store_.transaction([&] { return new_category(call.user_id(), name); });
    context_.events.publish({call.user_id()}, "new-vault-category", created);
    return Response::json(200, created);
  }

  Response rename_category(RequestContext& call) {
    CategoryRow category = require_own_category(store_, call.param("category_id"), call.user_id());
    category.name = folder_name(field(call.json(), "name"));
    category.date_changed = now();
    update_category(store_, category);
    context_.events.publish({call.user_id()}, "vault-category-renamed",
                            {{"category_id", category.category_id}, {"name", category.name}});
    return Response::json(200, category_json(category, file_count(store_, category.category_id)));
  }

  Response delete_category(RequestContext& call) {
    CategoryRow category = require_own_category(store_, call.param("category_id"), call.user_id());
    // Loaded before the transaction so that, once it commits, the same rows can be used to
    // schedule removal of their stored bytes.
    std::vector<FileRow> files = files_in_category(store_, category.category_id);
    store_.transaction([&] {
      // Files still in the folder go with it.
      for (FileRow& file : files) mark_removed(file);
      category.date_removed = now();
      category.date_changed = *category.date_removed;
      update_category(store_, category);
    });
    // Runs only after the transaction returns, so a failed transaction leaves the stored bytes of
    // rows that were not marked removed.
    for (const FileRow& file : files) remove_stored_bytes_later(context_, file);
    context_.events.publish({call.user_id()}, "vault-category-removed", {{"category_id", category.category_id}});
    return Response::json(200, {{"category_id", category.category_id}});
  }

  Response create_files(RequestContext& call) {
    const json& body = call.json();
    const std::string category_id = require_string(body, "category_id");
    const auto entries = body.find("files");
    if (entries == body.end() || !entries->is_array() || entries->empty()) {
      throw_invalid_request("The field `files` must be a non-empty list.");
    }
    if (entries->size() > kMaxFilesPerRequest) throw_invalid_request("At most 100 files can be created at once.");

    // All files of one request share this timestamp and batch id.
    const std::string stamp = now();
    const std::string batch_id = new_record_id();
    std::vector<FileRow> rows;
    std::int64_t batch_bytes = 0;
    for (const json& entry : *entries) {
      if (!entry.is_object()) throw_invalid_request("Each element of `files` must be an object.");
      FileRow row;
      row.file_id = new_record_id();
      row.user_id = call.user_id();
      row.category_id = category_id;
      row.batch_id = batch_id;
      row.name = file_name(entry);
      row.description = description(entry, "");
      row.content_type = content_type(entry);
      // Size is the announced byte count; the upload service later checks chunk sizes against it.
      row.size = require_integer(entry, "size");
      if (row.size < 1) throw_invalid_request("A file must hold at least 1 byte.");
      if (row.size > context_.config.vault_file_limit_bytes) {
        throw ApiError(400, "file-size-limit-exceeded", "File size is greater than the allowed limit.");
      }
      row.storage_key = new_content_key();
      row.correlation_id = optional_string(entry, "correlation_id");
      if (row.correlation_id && row.correlation_id->size() > kMaxCorrelationId) {
        throw_invalid_request("A correlation id must be at most 100 characters long.");
      }
      row.date_created = stamp;
      row.date_changed = stamp;
      row.date_activity = stamp;
      // Saturates instead of overflowing: anything above the quota is refused anyway.
      batch_bytes = row.size > context_.config.vault_quota_bytes - batch_bytes ? context_.config.vault_quota_bytes + 1
                                                                                : batch_bytes + row.size;
      rows.push_back(std::move(row));
    }

    json created = json::array();
    store_.transaction([&] {
      (void)require_own_category(store_, category_id, call.user_id());
      const std::int64_t quota = context_.config.vault_quota_bytes;
      const std::int64_t used = vault_usage(store_, call.user_id());
      // Rearranged as used > quota − batch to avoid overflowing used + batch. Example: quota 100,
      // used 70, batch 40: 70 > 60, refused.
      if (batch_bytes > quota || used > quota - batch_bytes) {
        throw ApiError(400, "vault-size-limit-exceeded", "Vault storage limit has been exceeded.");
      }
      for (const FileRow& row : rows) {
        insert_file(store_, row);
        created.push_back(file_json(row));
      }
    });
    return Response::json(200, created);
  }

  Response move_files(RequestContext& call) {
    const json& body = call.json();
    const std::vector<std::string> ids = id_list(body, "file_ids");
    const std::string destination = require_string(body, "destination_category_id");
    // Any id not owned by the caller aborts the transaction, so either every file moves or none
    // does.
    store_.transaction([&] {
      (void)require_own_category(store_, destination, call.user_id());
      const std::string stamp = now();
      for (const std::string& id : ids) {
        FileRow file = require_own_file(store_, id, call.user_id());
        // Files already in the destination keep their dates, so the delta does not resend them;
        // they are still listed in the answer and the event.
        if (file.category_id == destination) continue;
        file.category_id = destination;
        file.date_category_updated = stamp;
        file.date_changed = stamp;
        update_file(store_, file);
      }
    });
    const json moved = {{"file_ids", ids}, {"destination_category_id", destination}};
    context_.events.publish({call.user_id()}, "vault-files-moved", moved);
    return Response::json(200, moved);
  }

  Response update_metadata(RequestContext& call) {
    FileRow file = require_own_file(store_, call.param("file_id"), call.user_id());
    const json& body = call.json();
    // The name is required on every update; only the description may be left out.
    file.name = file_name(body);
    file.description = description(body, file.description);
    file.date_last_updated = now();
    file.date_changed = *file.date_last_updated;
    update_file(store_, file);
    const json record = file_json(file);
    context_.events.publish({call.user_id()}, "vault-file-metadata-updated", record);
    return Response::json(200, record);
  }

  Response delete_file(RequestContext& call) {
    FileRow file = require_own_file(store_, call.param("file_id"), call.user_id());
    // Sets date_changed, so the removal reaches other devices through the delta pull.
    mark_removed(file);
    remove_stored_bytes_later(context_, file);
    const json removed = removed_file_json(file);
    context_.events.publish({call.user_id()}, "vault-file-removed", removed);
    return Response::json(200, removed);
  }

  Response delete_files(RequestContext& call) {
    const std::vector<std::string> ids = id_list(call.json(), "file_ids");
    std::vector<FileRow> files;      // removed by this request
    std::vector<FileRow> gone;       // already removed (by another device): done, not an error
    store_.transaction([&] {
      for (const std::string& id : ids) {
        auto file = find_file(store_, id);
        // Removed files of the caller count as done, so a delete repeated after a lost answer
        // succeeds. Every other id goes through require_own_file inside the transaction.
        if (file && file->date_removed && file->user_id == call.user_id()) {
          gone.push_back(std::move(*file));
        } else {
          files.push_back(require_own_file(store_, id, call.user_id()));
        }
      }
      for (FileRow& file : files) mark_removed(file);
    });
    json removed = json::array();
    for (const FileRow& file : files) {
      remove_stored_bytes_later(context_, file);
      removed.push_back(removed_file_json(file));
    }
    // The event lists only files removed now; the already-removed ones are appended afterwards and
    // appear only in the answer.
    if (!removed.empty()) context_.events.publish({call.user_id()}, "vault-files-removed", {{"files", removed}});
    for (const FileRow& file : gone) removed.push_back(removed_file_json(file));
    return Response::json(200, {{"files", removed}});
  }

  Response contents_link(RequestContext& call) {
    const FileRow file = require_own_file(store_, call.param("file_id"), call.user_id());
    require_available(file);
    // The link expires kContentLinkLifetime after now in Unix seconds; signed_path folds in the
    // storage key, media type and expiry.
    const std::int64_t expires = context_.clock.unix_seconds() + kContentLinkLifetime.count();
    const std::string url = context_.config.public_base_url +
                            signer_.signed_path(ContentArea::Vault, file.storage_key, file.content_type, expires);
    // The answer is the full URL as plain text, not JSON.
    return Response::bytes("text/plain; charset=utf-8", url);
  }

  Response thumbnail(RequestContext& call) {
    const auto size = parse_thumbnail_size(call.param("size"));
    if (!size) throw_invalid_request("The thumbnail size must be sm, md or lg.");
    const FileRow file = require_own_file(store_, call.param("file_id"), call.user_id());
    // mark_removed clears has_thumbnail, so removed files end here as well.
    if (!file.has_thumbnail || file.status != FileStatus::Available) {
      throw ApiError(404, "thumbnail-not-found", "This file has no thumbnail.");
    }
    // Both are sent by the network layer as it reads them, never held whole.
    const std::string scaled = thumbnail_name(file, thumbnail_size_name(*size));
    if (const auto length = contents_.size_of(ContentArea::VaultThumbnails, scaled)) {
      // The first eight bytes of the scaled image choose the media type returned by
      // thumbnail_content_type; a failed read passes an empty string.
      const auto head = contents_.read(ContentArea::VaultThumbnails, scaled, 0, 8);
      return private_file(std::string(thumbnail_content_type(head.value_or(""))),
                          contents_.path_of(ContentArea::VaultThumbnails, scaled), *length);
    }
    // Records processed before the size limit existed may still name a huge original.
    const auto length = contents_.size_of(ContentArea::Vault, file.storage_key);
    if (!length || *length > kMaxThumbnailSourceBytes) {
      throw ApiError(404, "thumbnail-not-found", "This file has no thumbnail.");
    }
    // Without a scaled thumbnail, the original is sent when it is at most
    // kMaxThumbnailSourceBytes, under the file's own content type.
    return private_file(file.content_type, contents_.path_of(ContentArea::Vault, file.storage_key), *length);
  }

 private:
  [[nodiscard]] std::string now() const { return iso8601(context_.clock.now()); }

  // Sends bytes 0 to length of the file at `path`; the client may cache it privately for an hour
  // and must not guess another media type.
  static Response private_file(std::string type, std::filesystem::path path, std::uint64_t length) {
    Response response = Response::file_part(std::move(type), std::move(path), 0, length);
    response.headers.emplace_back("Cache-Control", "private, max-age=3600");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
  }

  // Quarantined files get their own error code so the client can tell them from files still being
  // processed.
  static void require_available(const FileRow& file) {
    if (file.status == FileStatus::Quarantined) {
      throw ApiError(409, "file-quarantined", "This file was blocked by the threat scan.");
    }
    if (file.status != FileStatus::Available) {
      throw ApiError(409, "file-not-available", "This file is not available yet.");
    }
  }

  // Returns the same shape list_files sends for a folder: count 0 and an empty files array.
  json new_category(const std::string& user_id, const std::string& name) {
    CategoryRow row;
    row.category_id = new_record_id();
    row.user_id = user_id;
    row.name = name;
    row.date_created = now();
    row.date_changed = row.date_created;
    insert_category(store_, row);
    json record = category_json(row, 0);
    record["files"] = json::array();
    return record;
  }

  // Writes the row at once; callers that remove several files call it inside their own
  // transaction.
  void mark_removed(FileRow& file) {
    file.status = FileStatus::Removed;
    file.has_thumbnail = false;
    file.date_removed = now();
    file.date_changed = *file.date_removed;
    update_file(store_, file);
  }

  json delta(const std::string& user_id, const std::string& last_pulled_at) {
    // Lenient parsing accepts forms of ISO 8601 other than the one iso8601() writes.
    const auto since_time = parse_iso8601(last_pulled_at, Iso8601Form::Lenient);
    if (!since_time) throw_invalid_request("`last_pulled_at` must be an ISO 8601 timestamp.");
    // Example: last_pulled_at 12:00:10 gives since 12:00:05.
    const std::string since = iso8601(*since_time - kDeltaOverlap);
    const DeltaFields fields{since};

    // Folders are listed in the order their first changed file comes from files_changed_since; the
    // map alone would sort them by id.
    std::vector<std::string> group_order;
    std::map<std::string, json> groups;
    for (const FileRow& row : files_changed_since(store_, user_id, since)) {
      if (!groups.count(row.category_id)) group_order.push_back(row.category_id);
      groups[row.category_id].push_back(file_json(row, &fields));
    }
    json files = json::array();
    for (const std::string& category_id : group_order) {
      files.push_back({{"category_id", category_id}, {"files", std::move(groups[category_id])}});
    }
    json categories = json::array();
    for (const CategoryRow& category : categories_changed_since(store_, user_id, since)) {
      // Changed folders carry their current file count, as in the full list.
      categories.push_back(category_json(category, file_count(store_, category.category_id)));
    }
    return {{"files", std::move(files)}, {"categories", std::move(categories)}};
  }

  // The service context outlives the routes object; the store reference is taken from it once.
  ServiceContext& context_;
  Store& store_;
  // Both are built from the data directory: contents_ reads thumbnails and originals, signer_
  // signs content links.
  ContentStore contents_;
  ContentUrlSigner signer_;
};

}  // namespace

void migrate_vault(Store& store) { vault::migrate(store); }

void register_vault_routes(Router& router, ServiceContext& context) {
  // One shared VaultRoutes object backs every route below, all of which require a signed-in user.
  auto route = member_handlers(std::make_shared<VaultRoutes>(context));
  router.under("/household")
      .add("GET", "/files", Access::User, route(&VaultRoutes::list_files))
      .add("POST", "/files", Access::User, route(&VaultRoutes::create_files))
      .add("DELETE", "/files", Access::User, route(&VaultRoutes::delete_files))
      .add("PUT", "/files/move", Access::User, route(&VaultRoutes::move_files))
      .add("PUT", "/files/{file_id}/metadata", Access::User, route(&VaultRoutes::update_metadata))
      .add("DELETE", "/files/{file_id}", Access::User, route(&VaultRoutes::delete_file))
      .add("GET", "/files/{file_id}/contents", Access::User, route(&VaultRoutes::contents_link))
      .add("GET", "/files/{file_id}/thumbnails/{size}", Access::User, route(&VaultRoutes::thumbnail))
      .add("GET", "/template-categories", Access::User, route(&VaultRoutes::template_categories))
      .add("POST", "/categories", Access::User, route(&VaultRoutes::create_categories))
      .add("GET", "/categories/{category_id}/file_count", Access::User, route(&VaultRoutes::category_file_count))
      .add("PUT", "/categories/{category_id}/name", Access::User, route(&VaultRoutes::rename_category))
      .add("DELETE", "/categories/{category_id}", Access::User, route(&VaultRoutes::delete_category));
  // Runs after the routes are added, once per registration.
  vault::resume_processing(context);
}

}  // namespace talvo
