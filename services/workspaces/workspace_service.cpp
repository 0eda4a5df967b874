/*
 * Serves the HTTP routes of workspaces: listing, creating, renaming, hiding, deleting and
 * archiving them, plus their avatars, members and member requests, messages with attachments and
 * shared items, reactions, read bookmarks, typing notices, search and link previews. Each route
 * first resolves the workspace through member_workspace or one of its narrower forms, then
 * validates the body and writes through the workspace_records functions, often inside one store
 * transaction. After the write it publishes events to the affected users. File bytes live outside
 * the store: shared bytes are copied before a write and discarded again if it fails, and bytes of
 * removed files are discarded only after the rows are gone.
 */
#include "workspaces/workspace_service.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "content/content_store.hpp"
#include "core/records.hpp"
#include "core/validate.hpp"
#include "people/connections.hpp"
#include "people/photos.hpp"
#include "workspaces/link_previews.hpp"
#include "workspaces/member_requests.hpp"
#include "workspaces/workspace_files.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo {
namespace {

using nlohmann::json;
using namespace workspaces;

// Limits on request input. Text limits count bytes of the received string.
constexpr std::size_t kMaxName = 200;
constexpr std::size_t kMaxContentBytes = 64 * 1024;
constexpr std::size_t kMaxAttachments = 100;
constexpr std::size_t kMaxFileName = 1024;
constexpr std::size_t kMaxContentType = 255;
constexpr std::size_t kMaxCorrelationId = 100;
constexpr std::size_t kMaxSearchText = 1000;
constexpr std::size_t kMaxUrl = 2048;
// Used when a list request gives no `limit`, and the cap on any given one.
constexpr int kMaxListLimit = 9999;
// Fixed size of a search answer; the caller cannot change it.
constexpr int kSearchLimit = 200;
// Counted before duplicates are dropped, so a list of 201 copies of one id is still refused.
constexpr std::size_t kMaxUsersAdded = 200;
// Changes this close before the client's last pull are sent again (its clock and ours differ, and
// it takes its timestamp after applying our answer). Applying a change twice is harmless.
constexpr std::chrono::seconds kDeltaOverlap{5};
// How far the sender's clock may set `date_sent` from ours: a little ahead (clocks differ), and
// back as far as a message may reasonably wait offline before it is sent.
constexpr std::chrono::minutes kSentAheadLimit{5};
// Example: a `date_sent` three days old is stored as exactly 24 hours before arrival.
constexpr std::chrono::hours kSentBehindLimit{24};

// Blank names are refused outright; the length check is on the name's bytes.
std::string workspace_name(const json& body) {
  std::string name = require_string(body, "name");
  if (is_blank(name)) throw_invalid_request("A workspace name must not be blank.");
  if (name.size() > kMaxName) throw_invalid_request("A workspace name must be at most 200 characters long.");
  return name;
}

// Empty content passes here; send refuses a message only when it has no attachments or shared
// items either. Text that is too long answers 413 rather than the usual 400.
std::string message_content(const json& body) {
  std::string content = require_string(body, "content");
  if (content.size() > kMaxContentBytes) {
    throw ApiError(413, "payload-too-large", "A message may hold at most 64 KiB of text.");
  }
  return content;
}

// The start of a delta pull: the client's `last_pulled_at`, less the overlap.
std::string delta_start(const std::string& last_pulled_at) {
  // Lenient parsing accepts more forms than send's `date_sent`. Example: a pull at 12:00:00 starts
  // at 11:59:55.
  const auto at = parse_iso8601(last_pulled_at, Iso8601Form::Lenient);
  if (!at) throw_invalid_request("`last_pulled_at` must be an ISO 8601 timestamp.");
  return iso8601(*at - kDeltaOverlap);
}

// The sender's time, moved into the window around ours when it lies outside: a wrong clock can
// neither keep a message above every later one nor bury it deep in the history. Nothing is refused.
std::string sent_time(std::chrono::sys_time<std::chrono::milliseconds> sent,
                      std::chrono::sys_time<std::chrono::milliseconds> now) {
  // Examples: a time two hours ahead is stored as now plus 5 minutes; one ten minutes ago is kept
  // as sent; one two days ago becomes now less 24 hours.
  return iso8601(std::clamp(sent, now - kSentBehindLimit, now + kSentAheadLimit));
}

// With no `limit` the maximum applies. Inputs such as "", "10x", "0" and "-3" are refused, as is a
// value too large for int (from_chars reports an error). Anything from 10000 up to INT_MAX is cut
// to 9999.
int list_limit(const RequestContext& call) {
  const auto text = call.query("limit");
  if (!text) return kMaxListLimit;
  int value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (text->empty() || error != std::errc() || end != text->data() + text->size() || value < 1) {
    throw_invalid_request("`limit` must be a whole number of at least 1.");
  }
  return std::min(value, kMaxListLimit);
}

// A missing or null field gives an empty list. Duplicates stay as given; the remove functions
// later return only the ids the message actually carried.
std::vector<std::string> id_list(const json& body, const char* field) {
  std::vector<std::string> ids;
  const auto it = body.find(field);
  if (it == body.end() || it->is_null()) return ids;
  if (!it->is_array()) throw_invalid_request(std::string("The field `") + field + "` must be a list of identifiers.");
  for (const json& id : *it) {
    if (!id.is_string()) throw_invalid_request(std::string("The field `") + field + "` must hold texts only.");
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

// Builds the attachment rows of a message without storing them. Each entry gets a new file id and
// storage key, the uploader, and `stamp` as its request date. The row's status keeps its default
// until the contents arrive through the workspace storage. Any invalid entry refuses the whole
// request, before anything is written.
std::vector<AttachmentRow> new_attachments(const ServiceContext& context, const json& body, const char* field,
                                           const std::string& uploader, const std::string& stamp) {
  std::vector<AttachmentRow> rows;
  const auto it = body.find(field);
  if (it == body.end() || it->is_null()) return rows;
  if (!it->is_array()) throw_invalid_request(std::string("The field `") + field + "` must be a list.");
  if (it->size() > kMaxAttachments) throw_invalid_request("A message may carry at most 100 attachments.");
  for (const json& entry : *it) {
    if (!entry.is_object()) throw_invalid_request(std::string("Each element of `") + field + "` must be an object.");
    AttachmentRow row;
    row.file_id = new_record_id();
    row.storage_key = new_content_key();
    row.name = require_string(entry, "name");
    if (is_blank(row.name) || row.name.size() > kMaxFileName) {
      throw_invalid_request("An attachment name must be 1 to 1024 characters long.");
    }
    row.content_type = optional_string(entry, "content_type").value_or("");
    // A missing or empty content type becomes the generic binary type.
    if (row.content_type.empty()) row.content_type = "application/octet-stream";
    // Space through tilde are allowed. A byte of 0x80 or more is refused whether char is signed
    // (it is then below 0x20) or unsigned (it is then above 0x7e).
    if (row.content_type.size() > kMaxContentType ||
        std::any_of(row.content_type.begin(), row.content_type.end(), [](char c) { return c < 0x20 || c > 0x7e; })) {
      throw_invalid_request("A content type must be at most 255 visible ASCII characters.");
    }
    row.size = require_integer(entry, "size");
    check_file_size(context, row.size);
    row.correlation_id = optional_string(entry, "correlation_id");
    if (row.correlation_id && row.correlation_id->size() > kMaxCorrelationId) {
      throw_invalid_request("A correlation id must be at most 100 characters long.");
    }
    row.uploaded_by = uploader;
    row.date_requested = stamp;
    rows.push_back(std::move(row));
  }
  return rows;
}

// The distinct ids of an add-members body (a JSON array of user ids), in their order.
std::vector<std::string> users_to_add(const json& body) {
  if (!body.is_array()) throw_invalid_request("The body must be a list of user ids.");
  if (body.empty()) throw_invalid_request("Name at least one user to add.");
  if (body.size() > kMaxUsersAdded) throw_invalid_request("At most 200 users can be added at once.");
  std::vector<std::string> ids;
  for (const json& id : body) {
    if (!id.is_string() || !is_record_id(id.get_ref<const std::string&>())) {
      throw_invalid_request("Each element of the list must be a user id.");
    }
    if (std::find(ids.begin(), ids.end(), id.get_ref<const std::string&>()) == ids.end()) ids.push_back(id);
  }
  return ids;
}

// One instance serves every route. It keeps only the service context and its store and holds no
// per-request state.
class WorkspaceRoutes {
 public:
  explicit WorkspaceRoutes(ServiceContext& context) : context_(context), store_(context.store) {}

  // Each record is built for the caller, so viewer-dependent fields such as hidden and bookmark
  // are theirs.
  Response list(RequestContext& call) {
    json out = json::array();
    for (const WorkspaceRow& row : workspaces_of(store_, call.user_id())) {
      out.push_back(workspace_json(store_, row, call.user_id()));
    }
    return Response::json(200, out);
  }

  // `limit` applies to each workspace separately; with no limit each gets up to 9999 of its newest
  // messages.
  Response list_with_latest_messages(RequestContext& call) {
    const int limit = list_limit(call);
    json out = json::array();
    for (const WorkspaceRow& row : workspaces_of(store_, call.user_id())) {
      json record = workspace_json(store_, row, call.user_id());
      record["last_page"] = {{"messages", messages_json(latest_messages(store_, row.workspace_id, limit), call)}};
      record["additional_users"] = members_json(store_, row, call.user_id());
      out.push_back(std::move(record));
    }
    return Response::json(200, out);
  }

  Response get(RequestContext& call) {
    return Response::json(200, workspace_json(store_, member_workspace(call), call.user_id()));
  }

  // `read_only` is optional: missing or null leaves it false.
  Response create(RequestContext& call) {
    const json& body = call.json();
    WorkspaceRow row;
    row.workspace_id = new_record_id();
    row.name = workspace_name(body);
    if (const auto it = body.find("read_only"); it != body.end() && !it->is_null()) row.read_only = require_bool(body, "read_only");
    row.owner_id = call.user_id();
    row.date_created = now();
    // Inserting the workspace and its owner's membership together means the workspace never exists
    // without the owner as a member.
    store_.transaction([&] {
      insert_workspace(store_, row);
      add_member(store_, context_.clock, row.workspace_id, row.owner_id);
    });
    const json record = workspace_json(store_, row, call.user_id());
    // Only the creator hears of it, since they are the only member so far.
    context_.events.publish({call.user_id()}, "new-workspace", record);
    return Response::json(200, record);
  }

  // Owner only. The stored name changes first, then every member, the owner included, gets the
  // event.
  Response rename(RequestContext& call) {
    WorkspaceRow row = owned_workspace(call);
    row.name = workspace_name(call.json());
    rename_workspace(store_, row.workspace_id, row.name);
    context_.events.publish(member_ids(store_, row.workspace_id), "workspace-name-updated",
                            {{"workspace_id", row.workspace_id}, {"name", row.name}});
    return Response::json(200, workspace_json(store_, row, call.user_id()));
  }

  // The body is read before the direct check, so a group request without `hidden` gets the body
  // error. Hiding only sets the caller's own flag; other members keep seeing the conversation.
  Response hide(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const bool hidden = require_bool(call.json(), "hidden");
    if (!row.is_direct) throw_invalid_request("Only direct conversations can be hidden.");
    set_hidden(store_, row.workspace_id, call.user_id(), hidden);
    context_.events.publish({call.user_id()}, "workspace-hidden", {{"workspace_id", row.workspace_id}, {"hidden", hidden}});
    return Response::json(200, workspace_json(store_, row, call.user_id()));
  }

  Response remove(RequestContext& call) {
    const WorkspaceRow row = owned_workspace(call);
    // Members and storage keys are read first because delete_workspace takes their rows with it.
    const std::vector<std::string> members = member_ids(store_, row.workspace_id);
    const std::vector<std::string> keys = storage_keys_of_workspace(store_, row.workspace_id);
    store_.transaction([&] { delete_workspace(store_, row.workspace_id); });
    // Bytes go only after the delete commits, so a failed delete leaves every file readable.
    discard_bytes(context_, keys);
    context_.events.publish(members, "workspace-removed",
                            {{"workspace_id", row.workspace_id},
                             {"mode", "Delete"},
                             {"status", {{"status_id", 2}, {"description", "Removed"}}},
                             {"name", row.name}});
    return Response::json(200, {{"workspace_id", row.workspace_id}});
  }

  // The group stays with its members to read; nobody posts in it any more.
  Response archive(RequestContext& call) {
    WorkspaceRow row = owned_group(call);
    if (!row.archived) {
      archive_workspace(store_, row.workspace_id);
      row.archived = true;
      // Members get the same event as for a delete, told apart by `mode`.
      context_.events.publish(member_ids(store_, row.workspace_id), "workspace-removed",
                              {{"workspace_id", row.workspace_id},
                               {"mode", "Archive"},
                               {"status", {{"status_id", 2}, {"description", "Removed"}}},
                               {"name", row.name}});
    }
    return Response::json(200, workspace_json(store_, row, call.user_id()));
  }

  Response get_avatar(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    auto avatar = find_avatar(store_, row.workspace_id);
    if (!avatar) throw ApiError(404, "not-found", "This workspace has no avatar.");
    Response response = Response::bytes(std::move(avatar->first), std::move(avatar->second));
    // Not cached without a check, and the browser must not guess a type other than the stored one.
    response.headers.emplace_back("Cache-Control", "private, no-cache");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
  }

  // The header must declare PNG or JPEG, and the body's own signature must match it. Example: a
  // header of image/png with JPEG bytes is refused with 400. The route caps the body at
  // people::kMaxPhotoBytes.
  Response upload_avatar(RequestContext& call) {
    const WorkspaceRow row = owned_workspace(call);
    const auto declared = people::declared_image_type(call.request().header("content-type"));
    if (!declared) {
      throw ApiError(415, "unsupported-media-type", "A workspace avatar must be sent as image/png or image/jpeg.");
    }
    const std::string& bytes = call.request().body;
    if (bytes.empty()) throw_invalid_request("The request body must hold the picture.");
    if (people::sniff_image_type(bytes) != declared) {
      throw_invalid_request(std::string("The request body is not a ") + (*declared == "image/png" ? "PNG" : "JPEG") +
                            " picture.");
    }
    store_.transaction([&] { store_avatar(store_, context_.clock, row.workspace_id, *declared, bytes); });
    context_.events.publish(member_ids(store_, row.workspace_id), "workspace-avatar-updated", row.workspace_id);
    return Response::no_content();
  }

  Response remove_avatar_route(RequestContext& call) {
    const WorkspaceRow row = owned_workspace(call);
    // remove_avatar is false when there was none; the answer is still 204 but no event is sent.
    if (store_.transaction([&] { return remove_avatar(store_, row.workspace_id); })) {
      context_.events.publish(member_ids(store_, row.workspace_id), "workspace-avatar-removed", row.workspace_id);
    }
    return Response::no_content();
  }

  Response members(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    return Response::json(200, members_json(store_, row, call.user_id()));
  }

  // Without `last_pulled_at` this is the plain newest page. With it, tombstones changed since five
  // seconds before that time are included, so clients can drop removed messages.
  Response latest(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const int limit = list_limit(call);
    std::optional<std::string> since;
    if (const auto pulled = call.query("last_pulled_at")) since = delta_start(*pulled);
    return Response::json(200, {{"workspace_id", row.workspace_id},
                                {"messages", messages_json(latest_messages(store_, row.workspace_id, limit, since), call)}});
  }

  // One pull for what changed in all the caller's workspaces (after a reconnect, say), instead of
  // a delta per workspace.
  Response message_changes(RequestContext& call) {
    const auto pulled = call.query("last_pulled_at");
    if (!pulled) throw_invalid_request("`last_pulled_at` names the time of the last pull (ISO 8601).");
    const std::string since = delta_start(*pulled);
    // Taken before the query runs. The next pull, which starts five seconds before this time,
    // therefore also covers changes made while this one was being read.
    const std::string pulled_at = now();
    return Response::json(200, {{"messages", messages_json(messages_changed_since(store_, call.user_id(), since), call)},
                                {"pulled_at", pulled_at}});
  }

  // A removed message answers 404. The answer is an array holding the one record.
  Response one_message(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const MessageRow message = live_message(row, call);
    return Response::json(200, json::array({message_json(store_, message, call.user_id())}));
  }

  // The checks run in this order: membership, read-only ownership, archive, content, `date_sent`,
  // attachments, and then the retry lookup. That lookup comes before take_references, so a retry
  // copies no shared bytes again.
  Response send(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    if (row.read_only && row.owner_id != call.user_id()) {
      throw ApiError(403, "forbidden", "Only the owner may post in this workspace.");
    }
    if (row.archived) throw ApiError(403, "forbidden", "This group is archived: nobody posts in it any more.");
    const json& body = call.json();
    MessageRow message;
    message.message_id = new_record_id();
    message.workspace_id = row.workspace_id;
    message.sender_id = call.user_id();
    message.content = message_content(body);
    // Unlike delta pulls, `date_sent` must carry an offset.
    const auto sent = parse_iso8601(require_string(body, "date_sent"), Iso8601Form::WithOffset);
    if (!sent) throw_invalid_request("`date_sent` must be an ISO 8601 timestamp with an offset.");
    // Arrival time, cut to whole milliseconds, is both the delivery time and the centre of the
    // window for `date_sent`.
    const auto arrived = std::chrono::floor<std::chrono::milliseconds>(context_.clock.now());
    message.date_sent = sent_time(*sent, arrived);
    message.date_delivered = iso8601(arrived);
    message.optimistic_message_id = optional_string(body, "optimistic_message_id");
    if (message.optimistic_message_id && message.optimistic_message_id->size() > kMaxCorrelationId) {
      throw_invalid_request("An optimistic message id must be at most 100 characters long.");
    }
    std::vector<AttachmentRow> attachments =
        new_attachments(context_, body, "attachments", call.user_id(), message.date_delivered);
    // A retry (its answer was lost, say) gets the message stored the first time, as it is now.
    if (message.optimistic_message_id && !message.optimistic_message_id->empty()) {
      if (auto first = find_sent_message(store_, row.workspace_id, call.user_id(), *message.optimistic_message_id)) {
        return Response::json(200, message_json(store_, *first, call.user_id()));
      }
    }
    const SharedByReference shared = take_references(context_, body, call.user_id(), message.date_delivered);
    // The message is refused only when text, new attachments and shared references are all
    // missing.
    if (message.content.empty() && attachments.empty() && shared.empty()) {
      throw_invalid_request("A message must hold text or attachments.");
    }
    // Files shared by reference are appended after the new uploads and stored as attachments
    // alike.
    attachments.insert(attachments.end(), shared.files.begin(), shared.files.end());
    share_bytes(context_, shared);
    // If the write fails, the bytes just copied for shared files are discarded before the error
    // goes on.
    try {
      store_.transaction([&] {
        insert_message(store_, message, attachments);
        add_shared_items(store_, message.message_id, shared.items);
      });
    } catch (...) {
      discard_bytes(context_, copied_keys(shared));
      throw;
    }
    const json record = message_json(store_, message, call.user_id());
    // Every member gets the new message, the sender included, so their other devices show it too.
    context_.events.publish(member_ids(store_, row.workspace_id), "new-workspace-message", record);
    return Response::json(200, record);
  }

  // Only the sender may edit, and only a live message. The content is replaced as given, and the
  // request can also remove files, notes and passwords and add new ones. Ids the message did not
  // carry are ignored; the event lists only those actually removed.
  Response edit(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    MessageRow message = own_message(row, call);
    const json& body = call.json();
    message.content = message_content(body);
    if (row.read_only && row.owner_id != call.user_id()) {
      throw ApiError(403, "forbidden", "Only the owner may post in this workspace.");
    }
    // One stamp serves as the edit time and as the request date of the added files.
    const std::string stamp = now();
    std::vector<AttachmentRow> added = new_attachments(context_, body, "new_attachments", call.user_id(), stamp);
    const std::vector<std::string> to_remove = id_list(body, "attachment_ids_to_remove");
    const std::vector<std::string> notes_to_remove = id_list(body, "note_ids_to_remove");
    const std::vector<std::string> passwords_to_remove = id_list(body, "password_ids_to_remove");
    const SharedByReference shared = take_references(context_, body, call.user_id(), stamp);
    added.insert(added.end(), shared.files.begin(), shared.files.end());
    message.date_last_updated = stamp;
    std::vector<std::string> removed;
    std::vector<std::string> removed_notes;
    std::vector<std::string> removed_passwords;
    std::vector<std::string> removed_keys;
    share_bytes(context_, shared);
    try {
      store_.transaction([&] {
        // Storage keys of the files to remove are read inside the transaction, before
        // remove_attachments deletes their rows.
        for (const AttachmentRow& file : attachments_of(store_, message.message_id)) {
          if (std::find(to_remove.begin(), to_remove.end(), file.file_id) != to_remove.end()) {
            removed_keys.push_back(file.storage_key);
          }
        }
        update_message_content(store_, message.message_id, message.content, stamp);
        removed = remove_attachments(store_, message.message_id, to_remove);
        removed_notes = remove_shared_items(store_, message.message_id, "note", notes_to_remove);
        removed_passwords = remove_shared_items(store_, message.message_id, "password", passwords_to_remove);
        add_attachments(store_, message.message_id, added);
        add_shared_items(store_, message.message_id, shared.items);
      });
    } catch (...) {
      discard_bytes(context_, copied_keys(shared));
      throw;
    }
    // Removed files' bytes go only after the commit; a failed edit leaves them in place.
    discard_bytes(context_, removed_keys);
    context_.events.publish(member_ids(store_, row.workspace_id), "workspace-message-updated",
                            {{"workspace_id", row.workspace_id},
                             {"message_id", message.message_id},
                             {"content", message.content},
                             {"date_last_updated", stamp},
                             {"attachments", attachments_json(store_, message.message_id)},
                             {"removed_attachment_ids", removed},
                             {"removed_note_attachment_ids", removed_notes},
                             {"removed_password_attachment_ids", removed_passwords}});
    return Response::json(200, message_json(store_, message, call.user_id()));
  }

  // Sender only. The storage keys are read first because remove_message drops the attachment rows,
  // then the bytes are discarded. Other members keep a tombstone for their delta pulls.
  Response delete_message(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const MessageRow message = own_message(row, call);
    std::vector<std::string> keys;
    for (const AttachmentRow& file : attachments_of(store_, message.message_id)) keys.push_back(file.storage_key);
    remove_message(store_, message.message_id, now());
    discard_bytes(context_, keys);
    const json removed = {{"message_id", message.message_id}, {"workspace_id", row.workspace_id}};
    context_.events.publish(member_ids(store_, row.workspace_id), "workspace-message-removed", removed);
    return Response::json(200, removed);
  }

  // Reactions of a live message, each with the reacting user's summary.
  Response reactions(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const MessageRow message = live_message(row, call);
    json out = json::array();
    for (const ReactionRow& reaction : reactions_of(store_, message.message_id)) {
      out.push_back({{"date", reaction.date}, {"type", reaction.type}, {"user", user_summary(store_, reaction.user_id)}});
    }
    return Response::json(200, out);
  }

  // POST adds and PUT changes, but either does the other's job when the caller's reaction is
  // not what their client thought (another device of theirs may have changed it).
  Response react(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const MessageRow message = live_message(row, call);
    const std::string& type = call.param("type");
    if (!is_reaction_type(type)) throw_invalid_request("The reaction type must be love, like, dislike, funny, wow or sad.");
    const auto before = find_reaction(store_, message.message_id, call.user_id());
    json record = reaction_record(row, message, call.user_id(), type, now());
    if (before && before->type == type) {
      record["date"] = before->date;
      return Response::json(200, record);
    }
    put_reaction(store_, message, call.user_id(), type, record["date"].get<std::string>());
    if (before) {
      record["from_type"] = before->type;
      record["to_type"] = type;
    }
    context_.events.publish(member_ids(store_, row.workspace_id),
                            before ? "workspace-message-reaction-changed" : "new-workspace-message-reaction", record);
    return Response::json(200, record);
  }

  // The record names the type being withdrawn and the time of withdrawal, which also marks the
  // message as changed for delta pulls.
  Response unreact(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const MessageRow message = live_message(row, call);
    const auto before = find_reaction(store_, message.message_id, call.user_id());
    if (!before) throw ApiError(404, "not-found", "You have not reacted to this message.");
    const json record = reaction_record(row, message, call.user_id(), before->type, now());
    delete_reaction(store_, message.message_id, call.user_id(), record["date"].get<std::string>());
    context_.events.publish(member_ids(store_, row.workspace_id), "workspace-message-reaction-removed", record);
    return Response::json(200, record);
  }

  // Read through this live message; only the caller's own devices hear of it.
  Response bookmark(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    const MessageRow message = live_message(row, call);
    mark_read_through(store_, call.user_id(), message);
    const json marker = {{"workspace_id", row.workspace_id}, {"message_id", message.message_id}};
    context_.events.publish({call.user_id()}, "workspace-bookmark-updated", marker);
    return Response::json(200, marker);
  }

  // The caller is left out. In a workspace where they are the only member, no event is sent.
  Response typing(RequestContext& call) {
    const WorkspaceRow row = member_workspace(call);
    std::vector<std::string> others = member_ids(store_, row.workspace_id);
    std::erase(others, call.user_id());
    if (!others.empty()) {
      context_.events.publish(others, "user-typing-workspace-message",
                              {{"workspace_id", row.workspace_id}, {"user", user_summary(store_, call.user_id())}});
    }
    return Response::no_content();
  }

  Response unread(RequestContext& call) { return Response::json(200, unread_elements(store_, call.user_id())); }

  Response new_reactions(RequestContext& call) {
    return Response::json(200, new_reaction_elements(store_, call.user_id()));
  }

  Response pending_requests(RequestContext& call) {
    return Response::json(200, requests_awaiting(store_, call.user_id()));
  }

  // The owner's connections join at once; another member's become requests for the owner.
  // Either way only the caller's own connections can be named, and all or none are taken.
  Response add_members(RequestContext& call) {
    const WorkspaceRow row = group_workspace(call);
    if (row.archived) throw_invalid_request("Nobody can be added to an archived group.");
    const std::vector<std::string> ids = users_to_add(call.body_json());
    for (const std::string& id : ids) {
      if (!people::connection_between(store_, call.user_id(), id)) {
        throw ApiError(400, "not-a-connection", "Only your connections can be added to a group: " + id + " is not one.");
      }
      if (is_support_account(id)) {
        throw ApiError(400, "support-account", "A support account cannot be added to a group.");
      }
    }
    const bool owner = row.owner_id == call.user_id();
    const std::vector<std::string> before = member_ids(store_, row.workspace_id);
    std::vector<std::string> fresh;
    for (const std::string& id : ids) {
      if (std::find(before.begin(), before.end(), id) == before.end()) fresh.push_back(id);
    }
    const std::string stamp = now();
    std::vector<std::string> requested;
    store_.transaction([&] {
      for (const std::string& id : fresh) {
        if (owner) {
          add_member(store_, context_.clock, row.workspace_id, id);
          // A pending request for someone the owner has just added is cleared.
          remove_member_request(store_, row.workspace_id, id);
        } else if (add_member_request(store_, row.workspace_id, id, call.user_id(), stamp)) {
          requested.push_back(id);
        }
      }
    });
    if (owner) {
      announce_new_members(row, before, fresh);
    } else if (!requested.empty()) {
      context_.events.publish({row.owner_id}, "new-workspace-user-requests",
                              {{"workspace_id", row.workspace_id}, {"new_users", summaries(requested)}});
    }
    return Response::json(200, members_json(store_, row, call.user_id()));
  }

  // Owner only. The membership list is read before the change so the announcement reaches the
  // earlier members. A malformed id, or one with no request, leaves nothing changed and answers
  // 404.
  Response accept_request(RequestContext& call) {
    const WorkspaceRow row = owned_group(call);
    const std::string& id = call.param("user_id");
    const std::vector<std::string> before = member_ids(store_, row.workspace_id);
    const bool accepted = store_.transaction([&] {
      if (!is_record_id(id) || !remove_member_request(store_, row.workspace_id, id)) return false;
      add_member(store_, context_.clock, row.workspace_id, id);
      return true;
    });
    if (!accepted) throw ApiError(404, "not-found", "No such member request.");
    announce_new_members(row, before, {id});
    return Response::json(200, members_json(store_, row, call.user_id()));
  }

  // Owner only. The request goes without any event; nobody is told.
  Response decline_request(RequestContext& call) {
    const WorkspaceRow row = owned_group(call);
    const std::string& id = call.param("user_id");
    if (!is_record_id(id) || !remove_member_request(store_, row.workspace_id, id)) {
      throw ApiError(404, "not-found", "No such member request.");
    }
    return Response::json(200, {{"workspace_id", row.workspace_id}, {"user_id", id}});
  }

  // `me` leaves; any other id is the owner removing a member (or withdrawing their request).
  Response remove_member_route(RequestContext& call) {
    const std::string& target = call.param("user_id");
    if (target == "me") {
      // Only a member of a group can leave, and the owner never can.
      const WorkspaceRow row = group_workspace(call);
      if (row.owner_id == call.user_id()) {
        throw ApiError(403, "forbidden", "The owner cannot leave the group; delete it instead.");
      }
      store_.transaction([&] { remove_member(store_, row.workspace_id, call.user_id()); });
      const json left = {{"workspace_id", row.workspace_id}, {"user_id", call.user_id()}};
      context_.events.publish({call.user_id()}, "left-workspace", {{"workspace_id", row.workspace_id}});
      // Members are read after the removal, so the one who left gets only their own left-workspace
      // event.
      publish_to_members(row, "workspace-user-left", left);
      return Response::json(200, left);
    }
    const WorkspaceRow row = owned_group(call);
    if (target == row.owner_id) throw ApiError(403, "forbidden", "The owner cannot be removed from the group.");
    bool was_member = false;
    // Both removals always run: the membership first, then any request. `removed` is true if
    // either existed, and `was_member` decides whether the removed user is told.
    const bool removed = is_record_id(target) && store_.transaction([&] {
      was_member = remove_member(store_, row.workspace_id, target);
      return remove_member_request(store_, row.workspace_id, target) || was_member;
    });
    if (!removed) throw ApiError(404, "not-found", "This user is not a member of the group.");
    const json gone = {{"workspace_id", row.workspace_id}, {"user_id", target}};
    if (was_member) context_.events.publish({target}, "removed-from-workspace", {{"workspace_id", row.workspace_id}});
    publish_to_members(row, "workspace-user-removed", gone);
    return Response::json(200, gone);
  }

  // A malformed id answers an empty list rather than an error. The answer holds each of the
  // caller's direct conversations that has the other user as a member.
  Response direct_with(RequestContext& call) {
    const std::string& other = call.param("user_id");
    json out = json::array();
    if (!is_record_id(other)) return Response::json(200, out);
    for (const WorkspaceRow& row : workspaces_of(store_, call.user_id())) {
      if (!row.is_direct) continue;
      const std::vector<std::string> members = member_ids(store_, row.workspace_id);
      if (std::find(members.begin(), members.end(), other) == members.end()) continue;
      out.push_back(workspace_json(store_, row, call.user_id()));
    }
    return Response::json(200, out);
  }

  // Answers at most kSearchLimit live messages, with content matched as workspace_records
  // describes.
  Response search(RequestContext& call) {
    const std::string text = require_string(call.json(), "text");
    if (is_blank(text)) throw_invalid_request("The search text must not be blank.");
    if (text.size() > kMaxSearchText) throw_invalid_request("The search text must be at most 1000 characters long.");
    return Response::json(200, {{"messages", messages_json(search_messages(store_, call.user_id(), text, kSearchLimit), call)}});
  }

  Response link_info(RequestContext& call) {
    const auto url = call.query("url");
    if (!url || url->empty()) throw_invalid_request("`url` names the address to preview.");
    if (url->size() > kMaxUrl) throw_invalid_request("`url` must be at most 2048 characters long.");
    // `useRoot` must be exactly "true" or "false" and defaults to false.
    const std::string root = call.query("useRoot").value_or("false");
    if (root != "true" && root != "false") throw_invalid_request("`useRoot` must be true or false.");
    auto preview = link_preview(*url, root == "true");
    if (!preview) throw ApiError(404, "not-found", "No preview is known for this address.");
    return Response::json(200, *preview);
  }

 private:
  [[nodiscard]] std::string now() const { return iso8601(context_.clock.now()); }

  // An id with no row in users answers false.
  [[nodiscard]] bool is_support_account(const std::string& user_id) {
    Statement s = store_.prepare("SELECT 1 FROM users WHERE user_id = ?1 AND role_id = 3");
    s.bind(1, user_id);
    return s.step();
  }

  // The destination keys of the bytes take_references copied, which are to be discarded when the
  // write that would own them fails.
  static std::vector<std::string> copied_keys(const SharedByReference& shared) {
    std::vector<std::string> keys;
    for (const auto& [from, to] : shared.bytes) keys.push_back(to);
    return keys;
  }

  // Unknown ids and other people's workspaces answer alike.
  WorkspaceRow member_workspace(const RequestContext& call) {
    const std::string& id = call.param("workspace_id");
    if (is_record_id(id)) {
      if (auto row = find_membership(store_, id, call.user_id())) return std::move(*row);
    }
    throw ApiError(404, "not-found", "No such workspace.");
  }

  // Membership is checked first, so a non-member gets 404 and a member who is not the owner gets
  // 403.
  WorkspaceRow owned_workspace(const RequestContext& call) {
    WorkspaceRow row = member_workspace(call);
    if (row.owner_id != call.user_id()) throw ApiError(403, "forbidden", "Only the owner of this workspace may do this.");
    return row;
  }

  // Direct conversations belong to one connection and have no member management.
  WorkspaceRow group_workspace(const RequestContext& call) {
    WorkspaceRow row = member_workspace(call);
    if (row.is_direct) throw_invalid_request("Direct conversations have no member management.");
    return row;
  }

  // The owner check comes first, so a non-owner of a direct conversation gets 403 rather than the
  // direct-conversation error.
  WorkspaceRow owned_group(const RequestContext& call) {
    WorkspaceRow row = owned_workspace(call);
    if (row.is_direct) throw_invalid_request("Direct conversations have no member management.");
    return row;
  }

  json summaries(const std::vector<std::string>& user_ids) {
    json out = json::array();
    for (const std::string& id : user_ids) out.push_back(user_summary(store_, id));
    return out;
  }

  // Sends nothing when the workspace has no members left.
  void publish_to_members(const WorkspaceRow& row, std::string_view event, const json& payload) {
    if (std::vector<std::string> members = member_ids(store_, row.workspace_id); !members.empty()) {
      context_.events.publish(members, event, payload);
    }
  }

  // The members from before hear who joined; each newcomer gets the workspace as they see it.
  void announce_new_members(const WorkspaceRow& row, const std::vector<std::string>& before,
                            const std::vector<std::string>& joined) {
    if (joined.empty()) return;
    context_.events.publish(before, "new-workspace-users",
                            {{"workspace_id", row.workspace_id}, {"users", summaries(joined)}});
    for (const std::string& id : joined) {
      context_.events.publish({id}, "added-to-workspace", workspace_json(store_, row, id));
    }
  }

  // A tombstoned message answers 404, the same as an unknown or malformed id.
  MessageRow live_message(const WorkspaceRow& row, const RequestContext& call) {
    const std::string& id = call.param("message_id");
    if (is_record_id(id)) {
      if (auto message = find_message(store_, row.workspace_id, id); message && !message->date_removed) {
        return std::move(*message);
      }
    }
    throw ApiError(404, "not-found", "No such message.");
  }

  MessageRow own_message(const WorkspaceRow& row, const RequestContext& call) {
    MessageRow message = live_message(row, call);
    if (message.sender_id != call.user_id()) {
      throw ApiError(403, "forbidden", "Only the sender may change this message.");
    }
    return message;
  }

  json messages_json(const std::vector<MessageRow>& rows, const RequestContext& call) {
    json out = json::array();
    for (const MessageRow& row : rows) out.push_back(message_json(store_, row, call.user_id()));
    return out;
  }

  // The reaction as published and returned. It carries the message owner and workspace name so
  // clients can list new reactions without another lookup.
  json reaction_record(const WorkspaceRow& row, const MessageRow& message, const std::string& user_id,
                       const std::string& type, const std::string& date) {
    return {{"date", date},
            {"type", type},
            {"message_id", message.message_id},
            {"workspace_id", row.workspace_id},
            {"user", user_summary(store_, user_id)},
            {"message_owner_id", message.sender_id},
            {"workspace_name", row.name}};
  }

  ServiceContext& context_;
  Store& store_;
};

}  // namespace

// Creates the workspace tables through workspace_records.
void migrate_workspaces(Store& store) { workspaces::migrate(store); }

void register_workspace_routes(Router& router, ServiceContext& context) {
  // File routes are registered before this group's.
  register_workspace_file_routes(router, context);
  // One WorkspaceRoutes, held in a shared pointer, serves every route below; `route` binds each
  // member function to that instance.
  auto route = member_handlers(std::make_shared<WorkspaceRoutes>(context));
  const std::string ws = "/workspaces/{workspace_id}";
  const std::string message = ws + "/messages/{message_id}";
  // Literal paths first: the first route that matches answers.
  router.under("/workspace")
      .add("GET", "/workspaces", Access::User, route(&WorkspaceRoutes::list))
      .add("POST", "/workspaces", Access::User, route(&WorkspaceRoutes::create))
      .add("GET", "/workspaces/with-latest-messages", Access::User, route(&WorkspaceRoutes::list_with_latest_messages))
      .add("GET", "/workspaces/unread-messages", Access::User, route(&WorkspaceRoutes::unread))
      .add("GET", "/workspaces/new-reactions", Access::User, route(&WorkspaceRoutes::new_reactions))
      .add("GET", "/workspaces/message-changes", Access::User, route(&WorkspaceRoutes::message_changes))
      .add("GET", "/workspaces/additional-users-requests", Access::User, route(&WorkspaceRoutes::pending_requests))
      .add("POST", "/workspaces/search", Access::User, route(&WorkspaceRoutes::search))
      .add("GET", "/workspaces/direct-with/{user_id}", Access::User, route(&WorkspaceRoutes::direct_with))
      .add("GET", "/utilities/link-info", Access::User, route(&WorkspaceRoutes::link_info))
      .add("GET", ws, Access::User, route(&WorkspaceRoutes::get))
      .add("DELETE", ws, Access::User, route(&WorkspaceRoutes::remove))
      .add("PUT", ws + "/name", Access::User, route(&WorkspaceRoutes::rename))
      .add("PUT", ws + "/hide", Access::User, route(&WorkspaceRoutes::hide))
      .add("PUT", ws + "/archive", Access::User, route(&WorkspaceRoutes::archive))
      .add("GET", ws + "/avatar", Access::User, route(&WorkspaceRoutes::get_avatar))
      .add("POST", ws + "/avatar", Access::User, route(&WorkspaceRoutes::upload_avatar), people::kMaxPhotoBytes)
      .add("DELETE", ws + "/avatar", Access::User, route(&WorkspaceRoutes::remove_avatar_route))
      .add("GET", ws + "/additional-users", Access::User, route(&WorkspaceRoutes::members))
      .add("POST", ws + "/additional-users", Access::User, route(&WorkspaceRoutes::add_members))
      .add("DELETE", ws + "/additional-users/{user_id}", Access::User, route(&WorkspaceRoutes::remove_member_route))
      .add("POST", ws + "/additional-users-requests/{user_id}", Access::User, route(&WorkspaceRoutes::accept_request))
      .add("DELETE", ws + "/additional-users-requests/{user_id}", Access::User,
           route(&WorkspaceRoutes::decline_request))
      .add("POST", ws + "/typing-message", Access::User, route(&WorkspaceRoutes::typing))
      .add("PUT", ws + "/bookmark/{message_id}", Access::User, route(&WorkspaceRoutes::bookmark))
      .add("GET", ws + "/messages/latest", Access::User, route(&WorkspaceRoutes::latest))
      .add("GET", ws + "/messages/id/{message_id}", Access::User, route(&WorkspaceRoutes::one_message))
      .add("POST", ws + "/messages", Access::User, route(&WorkspaceRoutes::send))
      .add("PUT", message, Access::User, route(&WorkspaceRoutes::edit))
      .add("DELETE", message, Access::User, route(&WorkspaceRoutes::delete_message))
      .add("GET", message + "/reactions", Access::User, route(&WorkspaceRoutes::reactions))
      .add("POST", message + "/reaction/{type}", Access::User, route(&WorkspaceRoutes::react))
      .add("PUT", message + "/reaction/{type}", Access::User, route(&WorkspaceRoutes::react))
      .add("DELETE", message + "/reaction", Access::User, route(&WorkspaceRoutes::unreact));
}

}  // namespace talvo
