#pragma once
// The workspace tables (conversations, members and member requests, messages with their tombstones, attachments,
// reactions, avatars, each member's read position and new-reaction elements) and the JSON records
// built from them. Every query binds its input; records that depend on the viewer (hidden,
// bookmark, avatar_info, my_reaction) take the viewer's id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "store/store.hpp"

namespace talvo::workspaces {

inline constexpr std::string_view kReactionTypes[] = {"love", "like", "dislike", "funny", "wow", "sad"};

struct WorkspaceRow {
  std::string workspace_id;
  std::string name;
  bool is_direct = false;
  bool read_only = false;
  std::string owner_id;
  std::optional<std::string> connection_id;
  std::optional<std::string> invitation_id;
  std::string date_created;
  bool archived = false;  // no posts any more; members keep it to read
};

struct MessageRow {
  std::string message_id;
  std::string workspace_id;
  std::string sender_id;
  std::string content;
  std::optional<std::string> optimistic_message_id;
  std::string date_sent;       // ISO 8601 UTC, so that text order is time order
  std::string date_delivered;
  std::optional<std::string> date_last_updated;
  std::optional<std::string> date_removed;
  bool system_generated = false;
};

// A conversation's file: named by a message, its contents arrive through the workspace storage
// (or are shared at once from a vault or conversation file). Status ids are the vault's.
struct AttachmentRow {
  std::string file_id;
  std::string name;
  std::string content_type;
  std::int64_t size = 0;
  std::optional<std::string> correlation_id;
  std::string storage_key;
  std::string uploaded_by;
  std::string date_requested;
  std::string description;
  int status_id = 1;  // Waiting for Contents
  bool has_thumbnail = false;
  bool contents_complete = false;
  bool threat_found = false;
  std::optional<std::string> date_uploaded;
  std::optional<std::string> date_last_updated;
  std::optional<std::string> date_processed;
  // Read only: where it is.
  std::string message_id;
  std::string workspace_id;
};

// A note or password entry shared into a message: its record, frozen as it was when sent.
struct SharedItemRow {
  std::string kind;  // "note" or "password"
  std::string item_id;
  nlohmann::json record;
};

struct ReactionRow {
  std::string user_id;
  std::string type;
  std::string date;
};

void migrate(Store& store);

// The shape of the ids this module hands out (and of the demo users'): anything else is unknown.
[[nodiscard]] bool is_record_id(std::string_view id);
[[nodiscard]] bool is_reaction_type(std::string_view type);

// --- workspaces and members
void insert_workspace(Store& store, const WorkspaceRow& row);
[[nodiscard]] std::optional<WorkspaceRow> find_workspace(Store& store, std::string_view workspace_id);
// The workspace when `user_id` is one of its members.
[[nodiscard]] std::optional<WorkspaceRow> find_membership(Store& store, std::string_view workspace_id,
                                                          std::string_view user_id);
void add_member(Store& store, const Clock& clock, std::string_view workspace_id, std::string_view user_id);
// A direct conversation between two users (one row per pair, kept by the caller).
WorkspaceRow create_direct_workspace(Store& store, const Clock& clock, std::string_view user_a,
                                     std::string_view user_b, std::optional<std::string> connection_id = {});
[[nodiscard]] std::vector<std::string> member_ids(Store& store, std::string_view workspace_id);
[[nodiscard]] std::vector<WorkspaceRow> workspaces_of(Store& store, std::string_view user_id);
void set_hidden(Store& store, std::string_view workspace_id, std::string_view user_id, bool hidden);
void rename_workspace(Store& store, std::string_view workspace_id, std::string_view name);
void delete_workspace(Store& store, std::string_view workspace_id);
void archive_workspace(Store& store, std::string_view workspace_id);

// --- avatars
void store_avatar(Store& store, const Clock& clock, std::string_view workspace_id, std::string_view content_type,
                  std::string_view bytes);
// {content type, bytes}
[[nodiscard]] std::optional<std::pair<std::string, std::string>> find_avatar(Store& store,
                                                                             std::string_view workspace_id);
// False when there was none.
bool remove_avatar(Store& store, std::string_view workspace_id);

// --- messages
// Inserts the message and its attachments (it is unread for the other members until their
// bookmark passes it) and shows the conversation again to members who had hidden it.
void insert_message(Store& store, const MessageRow& row, const std::vector<AttachmentRow>& attachments);
void add_attachments(Store& store, std::string_view message_id, const std::vector<AttachmentRow>& attachments);
void add_shared_items(Store& store, std::string_view message_id, const std::vector<SharedItemRow>& items);
// The ids among `item_ids` of that kind that the message carried.
std::vector<std::string> remove_shared_items(Store& store, std::string_view message_id, std::string_view kind,
                                             const std::vector<std::string>& item_ids);
// A file of a live message, wherever it is; the file of a removed message is gone.
[[nodiscard]] std::optional<AttachmentRow> find_attachment(Store& store, std::string_view file_id);
[[nodiscard]] std::vector<AttachmentRow> attachments_of(Store& store, std::string_view message_id);
// Files of live messages, newest first: of one workspace, or of every workspace the user is in.
[[nodiscard]] std::vector<AttachmentRow> files_of_workspace(Store& store, std::string_view workspace_id);
[[nodiscard]] std::vector<AttachmentRow> files_of_member(Store& store, std::string_view user_id);
// Writes the mutable fields back.
void update_attachment(Store& store, const AttachmentRow& row);
void delete_attachment(Store& store, std::string_view file_id);
// A change to one of the message's files shows the message again in delta pulls from before `stamp`.
void touch_message(Store& store, std::string_view message_id, std::string_view stamp);
// Storage keys of every file of the workspace (its bytes go when it does).
[[nodiscard]] std::vector<std::string> storage_keys_of_workspace(Store& store, std::string_view workspace_id);
// The ids among `file_ids` that the message carried.
std::vector<std::string> remove_attachments(Store& store, std::string_view message_id,
                                            const std::vector<std::string>& file_ids);
[[nodiscard]] std::optional<MessageRow> find_message(Store& store, std::string_view workspace_id,
                                                     std::string_view message_id);
void update_message_content(Store& store, std::string_view message_id, std::string_view content,
                            std::string_view date_last_updated);
// Leaves a tombstone for delta pulls (no longer unread for anyone) and drops what belonged to the
// message (attachments, reactions, new-reaction elements).
void remove_message(Store& store, std::string_view message_id, std::string_view date_removed);
// Newest first; `changed_since` also returns tombstones changed since then.
[[nodiscard]] std::vector<MessageRow> latest_messages(Store& store, std::string_view workspace_id, int limit,
                                                      const std::optional<std::string>& changed_since = {});
// Messages of every workspace the user is a member of whose content, removal or reactions changed
// at or after `since`, tombstones included; newest first.
[[nodiscard]] std::vector<MessageRow> messages_changed_since(Store& store, std::string_view user_id,
                                                             std::string_view since);
// The first message the sender sent to the workspace under that optimistic id.
[[nodiscard]] std::optional<MessageRow> find_sent_message(Store& store, std::string_view workspace_id,
                                                          std::string_view sender_id,
                                                          std::string_view optimistic_message_id);
// Live messages of the user's workspaces whose content holds `text` (case-insensitive for ASCII).
[[nodiscard]] std::vector<MessageRow> search_messages(Store& store, std::string_view user_id, std::string_view text,
                                                      int limit);

// --- reactions
[[nodiscard]] std::optional<ReactionRow> find_reaction(Store& store, std::string_view message_id,
                                                       std::string_view user_id);
[[nodiscard]] std::vector<ReactionRow> reactions_of(Store& store, std::string_view message_id);
// Adds or replaces the user's reaction; a reaction on someone else's message is a new-reaction
// element for the message's sender until they read the workspace. The message counts as changed
// at `date` for delta pulls.
void put_reaction(Store& store, const MessageRow& message, std::string_view user_id, std::string_view type,
                  std::string_view date);
// Withdraws the user's reaction; the message counts as changed at `date` for delta pulls.
void delete_reaction(Store& store, std::string_view message_id, std::string_view user_id, std::string_view date);

// --- read marker and activity lists
// Sets the user's bookmark: the messages that sort at or before it and have arrived are read, and
// the user's new-reaction elements of the workspace are cleared.
void mark_read_through(Store& store, std::string_view user_id, const MessageRow& message);
[[nodiscard]] nlohmann::json unread_elements(Store& store, std::string_view user_id);
[[nodiscard]] nlohmann::json new_reaction_elements(Store& store, std::string_view user_id);

// --- records
// {user_id, first_name, last_name, company_name, role_id}; only the id for a deleted account.
[[nodiscard]] nlohmann::json user_summary(Store& store, std::string_view user_id);
[[nodiscard]] nlohmann::json workspace_json(Store& store, const WorkspaceRow& row, std::string_view viewer);
// The file record; `placed` adds `workspace_id` and `message_ids` (lists and events).
[[nodiscard]] nlohmann::json attachment_json(Store& store, const AttachmentRow& row, bool placed = false);
// Files first, then the shared notes and passwords.
[[nodiscard]] nlohmann::json attachments_json(Store& store, std::string_view message_id);
[[nodiscard]] nlohmann::json message_json(Store& store, const MessageRow& row, std::string_view viewer);
// The member list as `viewer` sees it, requested members last with `pending` true and
// `connection_id` on the viewer's connections: in a read-only workspace others see only the owner.
[[nodiscard]] nlohmann::json members_json(Store& store, const WorkspaceRow& row, std::string_view viewer);

}  // namespace talvo::workspaces
