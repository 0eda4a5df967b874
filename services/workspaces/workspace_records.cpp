/*
 * Reads and writes the workspace tables: workspaces and their members, messages, attachments,
 * shared items, reactions, avatars and per-member read state. It also turns rows into the JSON
 * records sent to clients. Messages get an ever-growing `seq` from the `message_seq` counter in
 * `insert_message`. Members keep a join point and a read point against that counter, which
 * `add_member` and `mark_read_through` set and `unread_elements` compares. Writes that span
 * several tables run inside `store.transaction`, and every change a client should pick up bumps
 * the message's `date_changed`, which the sync readers filter on.
 */
#include "workspaces/workspace_records.hpp"

#include <algorithm>

#include "core/records.hpp"
#include "people/connections.hpp"

namespace talvo::workspaces {
namespace {

using nlohmann::json;

constexpr int kStatusActive = 1;
constexpr int kStatusRemoved = 2;

// Column list shared by every attachment query; the `a` and `m` aliases require a join of
// `workspace_attachments a` with `workspace_messages m`, and the order must match the indexes read
// in `read_attachment`.
constexpr std::string_view kAttachmentColumns =
    "a.file_id, a.name, a.content_type, a.size, a.correlation_id, a.storage_key, a.uploaded_by, a.date_requested, "
    "a.description, a.status_id, a.has_thumbnail, a.contents_complete, a.threat_found, a.date_uploaded, "
    "a.date_last_updated, a.date_processed, a.message_id, m.workspace_id";

// Maps one result row in `kAttachmentColumns` order; columns 10 to 12 hold 0/1 flags, and the
// three dates after them may be NULL, hence `optional_text`.
AttachmentRow read_attachment(const Statement& s) {
  AttachmentRow row;
  row.file_id = s.text(0);
  row.name = s.text(1);
  row.content_type = s.text(2);
  row.size = s.integer(3);
  row.correlation_id = s.optional_text(4);
  row.storage_key = s.text(5);
  row.uploaded_by = s.text(6);
  row.date_requested = s.text(7);
  row.description = s.text(8);
  row.status_id = static_cast<int>(s.integer(9));
  row.has_thumbnail = s.integer(10) != 0;
  row.contents_complete = s.integer(11) != 0;
  row.threat_found = s.integer(12) != 0;
  row.date_uploaded = s.optional_text(13);
  row.date_last_updated = s.optional_text(14);
  row.date_processed = s.optional_text(15);
  row.message_id = s.text(16);
  row.workspace_id = s.text(17);
  return row;
}

// Any id not listed here, including 1, reads as "Waiting for Contents", so a new status shows that
// text until it gets its own case.
std::string_view file_status_description(int status_id) {
  switch (status_id) {
    case 2:
      return "Processing";
    case 3:
      return "Quarantined";
    case 4:
      return "Available";
    case 5:
      return "Removed";
    default:
      return "Waiting for Contents";
  }
}

// Column order here is the positional order `read_workspace` relies on.
constexpr std::string_view kWorkspaceColumns =
    "w.workspace_id, w.name, w.is_direct, w.read_only, w.owner_id, w.connection_id, w.invitation_id, w.date_created, w.status_id";

// Order matches the aggregate initialiser in `read_message`; `date_changed` and `seq` are left
// out, so they never reach a `MessageRow`.
constexpr std::string_view kMessageColumns =
    "message_id, workspace_id, sender_id, content, optimistic_message_id, date_sent, date_delivered, "
    "date_last_updated, date_removed, system_generated";

// Joins up to three pieces of SQL into one string, so a shared column list can sit between a
// `SELECT` and the rest of the query.
std::string sql(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string out(a);
  out.append(b).append(c);
  return out;
}

// The last field comes from the stored status: it is true only when `status_id` equals
// `kStatusRemoved`, so any other value reads as not archived.
WorkspaceRow read_workspace(const Statement& s) {
  return {s.text(0), s.text(1), s.integer(2) != 0, s.integer(3) != 0, s.text(4), s.optional_text(5),
          s.optional_text(6), s.text(7), s.integer(8) == kStatusRemoved};
}

// `date_sent` and `date_delivered` are NOT NULL in the schema and read as plain text; the edit and
// removal dates and the optimistic id may be NULL.
MessageRow read_message(const Statement& s) {
  return {s.text(0), s.text(1), s.text(2), s.text(3), s.optional_text(4),
          s.text(5), s.text(6), s.optional_text(7), s.optional_text(8), s.integer(9) != 0};
}

}  // namespace

// The scripts are listed in order and later ones alter tables made by earlier ones, so new schema
// changes go at the end as a new entry, never into an existing script. The second script sets
// `seq` to `rowid` for existing messages and starts the counter at their maximum. Existing members
// get `join_seq` 0, so all older messages count toward them. Only members whose bookmark still
// names an existing message get a read point.
void migrate(Store& store) {
  store.migrate("workspaces", {R"sql(
    CREATE TABLE workspaces (
      workspace_id TEXT PRIMARY KEY,
      name TEXT NOT NULL,
      is_direct INTEGER NOT NULL,
      read_only INTEGER NOT NULL,
      status_id INTEGER NOT NULL,
      owner_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      connection_id TEXT,
      invitation_id TEXT,
      date_created TEXT NOT NULL
    );
    CREATE TABLE workspace_members (
      workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      hidden INTEGER NOT NULL DEFAULT 0,
      bookmark_message_id TEXT,
      date_added TEXT NOT NULL,
      PRIMARY KEY (workspace_id, user_id)
    );
    CREATE INDEX workspace_members_by_user ON workspace_members (user_id);
    CREATE TABLE workspace_avatars (
      workspace_id TEXT PRIMARY KEY REFERENCES workspaces(workspace_id) ON DELETE CASCADE,
      content_type TEXT NOT NULL,
      bytes BLOB NOT NULL,
      updated_at TEXT NOT NULL
    );
    -- sender_id is kept as an opaque id: a member's messages outlive their account.
    CREATE TABLE workspace_messages (
      message_id TEXT PRIMARY KEY,
      workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,
      sender_id TEXT NOT NULL,
      content TEXT NOT NULL,
      optimistic_message_id TEXT,
      date_sent TEXT NOT NULL,
      date_delivered TEXT NOT NULL,
      date_last_updated TEXT,
      date_removed TEXT,
      date_changed TEXT NOT NULL,
      system_generated INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX workspace_messages_by_date ON workspace_messages (workspace_id, date_sent, date_delivered);
    CREATE INDEX workspace_messages_by_change ON workspace_messages (workspace_id, date_changed);
    CREATE TABLE workspace_attachments (
      file_id TEXT PRIMARY KEY,
      message_id TEXT NOT NULL REFERENCES workspace_messages(message_id) ON DELETE CASCADE,
      position INTEGER NOT NULL,
      name TEXT NOT NULL,
      content_type TEXT NOT NULL,
      size INTEGER NOT NULL,
      correlation_id TEXT,
      storage_key TEXT NOT NULL,
      status_id INTEGER NOT NULL,
      uploaded_by TEXT NOT NULL,
      date_requested TEXT NOT NULL
    );
    CREATE INDEX workspace_attachments_by_message ON workspace_attachments (message_id, position);
    CREATE TABLE workspace_reactions (
      message_id TEXT NOT NULL REFERENCES workspace_messages(message_id) ON DELETE CASCADE,
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      type TEXT NOT NULL,
      date TEXT NOT NULL,
      PRIMARY KEY (message_id, user_id)
    );
    CREATE TABLE workspace_unread (
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,
      message_id TEXT NOT NULL REFERENCES workspace_messages(message_id) ON DELETE CASCADE,
      PRIMARY KEY (user_id, message_id)
    );
    CREATE INDEX workspace_unread_by_workspace ON workspace_unread (workspace_id, user_id);
    CREATE TABLE workspace_new_reactions (
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,
      message_id TEXT NOT NULL REFERENCES workspace_messages(message_id) ON DELETE CASCADE,
      reactor_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      type TEXT NOT NULL,
      date TEXT NOT NULL,
      PRIMARY KEY (user_id, message_id, reactor_id)
    );
    CREATE INDEX workspace_new_reactions_by_workspace ON workspace_new_reactions (workspace_id, user_id);
  )sql",
                               // Unread messages are told by each member's read position instead of a row
                               // per member and message: a message to a large group is one write, not one
                               // scattered B-tree insert per member. A message is read when it sorts at or
                               // before the bookmarked one and had arrived (by `seq`) when it was set.
                               R"sql(
    ALTER TABLE workspace_messages ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;
    UPDATE workspace_messages SET seq = rowid;
    CREATE INDEX workspace_messages_by_seq ON workspace_messages (workspace_id, seq);
    CREATE TABLE workspace_counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
    INSERT INTO workspace_counters (name, value)
      SELECT 'message_seq', COALESCE(MAX(seq), 0) FROM workspace_messages;
    ALTER TABLE workspace_members ADD COLUMN join_seq INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE workspace_members ADD COLUMN read_seq INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE workspace_members ADD COLUMN read_sent TEXT NOT NULL DEFAULT '';
    ALTER TABLE workspace_members ADD COLUMN read_delivered TEXT NOT NULL DEFAULT '';
    UPDATE workspace_members SET
      read_seq = (SELECT value FROM workspace_counters WHERE name = 'message_seq'),
      read_sent = (SELECT date_sent FROM workspace_messages m WHERE m.message_id = bookmark_message_id),
      read_delivered = (SELECT date_delivered FROM workspace_messages m WHERE m.message_id = bookmark_message_id)
      WHERE bookmark_message_id IN (SELECT message_id FROM workspace_messages);
    DROP TABLE workspace_unread;
  )sql",
                               // A send is known again by its sender's optimistic id, so that a retry
                               // stores nothing new. Not unique: earlier versions stored retries twice.
                               R"sql(
    CREATE INDEX workspace_messages_by_optimistic_id
      ON workspace_messages (workspace_id, sender_id, optimistic_message_id)
      WHERE optimistic_message_id IS NOT NULL;
  )sql",
                               // Connections proposed by members other than the owner, until the owner
                               // accepts or declines them.
                               R"sql(
    CREATE TABLE workspace_member_requests (
      workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      requested_by TEXT NOT NULL,
      date_requested TEXT NOT NULL,
      PRIMARY KEY (workspace_id, user_id)
    );
  )sql",
                               // Conversation files: their processing state, the chunk bookkeeping of the
                               // workspace storage, and the notes and passwords shared as frozen copies.
                               R"sql(
    ALTER TABLE workspace_attachments ADD COLUMN description TEXT NOT NULL DEFAULT '';
    ALTER TABLE workspace_attachments ADD COLUMN has_thumbnail INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE workspace_attachments ADD COLUMN contents_complete INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE workspace_attachments ADD COLUMN threat_found INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE workspace_attachments ADD COLUMN date_uploaded TEXT;
    ALTER TABLE workspace_attachments ADD COLUMN date_last_updated TEXT;
    ALTER TABLE workspace_attachments ADD COLUMN date_processed TEXT;
    ALTER TABLE workspace_attachments ADD COLUMN date_activity TEXT NOT NULL DEFAULT '';
    CREATE TABLE workspace_uploads (
      file_id TEXT PRIMARY KEY REFERENCES workspace_attachments(file_id) ON DELETE CASCADE,
      chunk_size INTEGER NOT NULL,
      total_chunks INTEGER NOT NULL,
      received_chunks INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE workspace_upload_chunks (
      file_id TEXT NOT NULL REFERENCES workspace_uploads(file_id) ON DELETE CASCADE,
      chunk_number INTEGER NOT NULL,
      byte_size INTEGER NOT NULL,
      holds_signature INTEGER NOT NULL,
      PRIMARY KEY (file_id, chunk_number)
    ) WITHOUT ROWID;
    CREATE TABLE workspace_shared_items (
      message_id TEXT NOT NULL REFERENCES workspace_messages(message_id) ON DELETE CASCADE,
      kind TEXT NOT NULL,
      item_id TEXT NOT NULL,
      position INTEGER NOT NULL,
      record TEXT NOT NULL,
      PRIMARY KEY (message_id, kind, item_id)
    );
  )sql"});
}

// Accepts 1 to 64 ASCII letters, digits, '-' or '_': "a-b_1" passes, while an empty id, a
// 65-character id or one with a space or '.' fails.
bool is_record_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

// Exact, case-sensitive membership test against `kReactionTypes`.
bool is_reaction_type(std::string_view type) {
  return std::find(std::begin(kReactionTypes), std::end(kReactionTypes), type) != std::end(kReactionTypes);
}

// Every new workspace is stored active: `row.archived` is ignored here and only
// `archive_workspace` changes the status.
void insert_workspace(Store& store, const WorkspaceRow& row) {
  store
      .prepare(
          "INSERT INTO workspaces (workspace_id, name, is_direct, read_only, status_id, owner_id, connection_id, "
          "invitation_id, date_created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind(1, row.workspace_id)
      .bind(2, row.name)
      .bind(3, row.is_direct)
      .bind(4, row.read_only)
      .bind(5, kStatusActive)
      .bind(6, row.owner_id)
      .bind(7, row.connection_id)
      .bind(8, row.invitation_id)
      .bind(9, row.date_created)
      .run();
}

// Looks the workspace up by id alone, with no membership check; use `find_membership` to also
// require that a user belongs to it.
std::optional<WorkspaceRow> find_workspace(Store& store, std::string_view workspace_id) {
  Statement s = store.prepare(sql("SELECT ", kWorkspaceColumns, " FROM workspaces w WHERE w.workspace_id = ?1"));
  s.bind(1, workspace_id);
  if (!s.step()) return std::nullopt;
  return read_workspace(s);
}

// Returns nothing both when the workspace is missing and when the user is not a member, so callers
// cannot tell the two apart.
std::optional<WorkspaceRow> find_membership(Store& store, std::string_view workspace_id, std::string_view user_id) {
  Statement s = store.prepare(sql("SELECT ", kWorkspaceColumns,
                                  " FROM workspaces w JOIN workspace_members m ON m.workspace_id = w.workspace_id "
                                  "WHERE w.workspace_id = ?1 AND m.user_id = ?2"));
  s.bind(1, workspace_id).bind(2, user_id);
  if (!s.step()) return std::nullopt;
  return read_workspace(s);
}

// `join_seq` takes the counter's current value, so only messages inserted later have a larger
// `seq`. Adding an existing member does nothing and keeps their original join and read state. No
// row is inserted if the `message_seq` counter row is absent, because the SELECT then yields
// nothing.
void add_member(Store& store, const Clock& clock, std::string_view workspace_id, std::string_view user_id) {
  // What was said before someone joined is not unread for them.
  store
      .prepare(
          "INSERT INTO workspace_members (workspace_id, user_id, date_added, join_seq) "
          "SELECT ?1, ?2, ?3, value FROM workspace_counters WHERE name = 'message_seq' ON CONFLICT DO NOTHING")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .bind(3, iso8601(clock.now()))
      .run();
}

// `user_a` becomes the owner, and the name is left empty. The insert and both memberships commit
// together or not at all. If both ids are the same, the second `add_member` hits the primary key
// and the workspace ends up with one member.
WorkspaceRow create_direct_workspace(Store& store, const Clock& clock, std::string_view user_a,
                                     std::string_view user_b, std::optional<std::string> connection_id) {
  WorkspaceRow row{new_record_id(), "", true, false, std::string(user_a), std::move(connection_id), std::nullopt,
                   iso8601(clock.now()), false};
  store.transaction([&] {
    insert_workspace(store, row);
    add_member(store, clock, row.workspace_id, user_a);
    add_member(store, clock, row.workspace_id, user_b);
  });
  return row;
}

// Ordered by join time, with the user id breaking ties, so the order is stable across calls;
// `workspace_json` relies on it only for the count and the two-member case.
std::vector<std::string> member_ids(Store& store, std::string_view workspace_id) {
  std::vector<std::string> out;
  Statement s = store.prepare("SELECT user_id FROM workspace_members WHERE workspace_id = ?1 ORDER BY date_added, user_id");
  s.bind(1, workspace_id);
  while (s.step()) out.push_back(s.text(0));
  return out;
}

// Lists every workspace the user belongs to, hidden and archived ones included, oldest first with
// the id as tiebreak.
std::vector<WorkspaceRow> workspaces_of(Store& store, std::string_view user_id) {
  std::vector<WorkspaceRow> out;
  Statement s = store.prepare(sql("SELECT ", kWorkspaceColumns,
                                  " FROM workspaces w JOIN workspace_members m ON m.workspace_id = w.workspace_id "
                                  "WHERE m.user_id = ?1 ORDER BY w.date_created, w.workspace_id"));
  s.bind(1, user_id);
  while (s.step()) out.push_back(read_workspace(s));
  return out;
}

// Updates only an existing membership; for a non-member it changes no rows and reports nothing.
// `insert_message` clears the flag for all members.
void set_hidden(Store& store, std::string_view workspace_id, std::string_view user_id, bool hidden) {
  store.prepare("UPDATE workspace_members SET hidden = ?3 WHERE workspace_id = ?1 AND user_id = ?2")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .bind(3, hidden)
      .run();
}

void rename_workspace(Store& store, std::string_view workspace_id, std::string_view name) {
  store.prepare("UPDATE workspaces SET name = ?2 WHERE workspace_id = ?1").bind(1, workspace_id).bind(2, name).run();
}

// Removes the workspace row; members, messages, avatars and the rest declare ON DELETE CASCADE on
// it. `archive_workspace` is the alternative that keeps everything.
void delete_workspace(Store& store, std::string_view workspace_id) {
  store.prepare("DELETE FROM workspaces WHERE workspace_id = ?1").bind(1, workspace_id).run();
}

// Archiving only flips the status; members and messages stay, and `read_workspace` reports it
// through `archived`.
void archive_workspace(Store& store, std::string_view workspace_id) {
  store.prepare("UPDATE workspaces SET status_id = ?2 WHERE workspace_id = ?1")
      .bind(1, workspace_id)
      .bind(2, kStatusRemoved)
      .run();
}

// Upsert keyed on the workspace, so at most one avatar exists and a new upload replaces the type,
// bytes and timestamp together.
void store_avatar(Store& store, const Clock& clock, std::string_view workspace_id, std::string_view content_type,
                  std::string_view bytes) {
  store
      .prepare(
          "INSERT INTO workspace_avatars (workspace_id, content_type, bytes, updated_at) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT(workspace_id) DO UPDATE SET content_type = excluded.content_type, bytes = excluded.bytes, "
          "updated_at = excluded.updated_at")
      .bind(1, workspace_id)
      .bind(2, content_type)
      .bind_blob(3, bytes)
      .bind(4, iso8601(clock.now()))
      .run();
}

// Returns (content_type, bytes) when the workspace has an avatar.
std::optional<std::pair<std::string, std::string>> find_avatar(Store& store, std::string_view workspace_id) {
  Statement s = store.prepare("SELECT content_type, bytes FROM workspace_avatars WHERE workspace_id = ?1");
  s.bind(1, workspace_id);
  if (!s.step()) return std::nullopt;
  return std::pair{s.text(0), s.blob(1)};
}

// Reports whether a row was actually deleted, using the change count of this DELETE, so removing a
// missing avatar returns false.
bool remove_avatar(Store& store, std::string_view workspace_id) {
  store.prepare("DELETE FROM workspace_avatars WHERE workspace_id = ?1").bind(1, workspace_id).run();
  return store.changes() > 0;
}

// Positions continue after the message's current highest one. For a message with attachments at 0
// and 1, two new files get 2 and 3; a message with none starts at 0. `date_activity` reuses
// parameter 11, so it starts equal to `date_requested`. `threat_found` is not bound and takes its
// column default.
void add_attachments(Store& store, std::string_view message_id, const std::vector<AttachmentRow>& attachments) {
  Statement last = store.prepare("SELECT COALESCE(MAX(position) + 1, 0) FROM workspace_attachments WHERE message_id = ?1");
  last.bind(1, message_id);
  std::int64_t position = last.step() ? last.integer(0) : 0;
  for (const AttachmentRow& a : attachments) {
    store
        .prepare(
            "INSERT INTO workspace_attachments (file_id, message_id, position, name, content_type, size, "
            "correlation_id, storage_key, status_id, uploaded_by, date_requested, description, has_thumbnail, "
            "contents_complete, date_uploaded, date_processed, date_activity) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?11)")
        .bind(1, a.file_id)
        .bind(2, message_id)
        .bind(3, position++)
        .bind(4, a.name)
        .bind(5, a.content_type)
        .bind(6, a.size)
        .bind(7, a.correlation_id)
        .bind(8, a.storage_key)
        .bind(9, a.status_id)
        .bind(10, a.uploaded_by)
        .bind(11, a.date_requested)
        .bind(12, a.description)
        .bind(13, a.has_thumbnail)
        .bind(14, a.contents_complete)
        .bind(15, a.date_uploaded)
        .bind(16, a.date_processed)
        .run();
  }
}

// Returns only the ids whose DELETE changed a row. An id belonging to another message, an unknown
// id, or a repeat later in the list (already deleted) is left out of the result.
std::vector<std::string> remove_attachments(Store& store, std::string_view message_id,
                                            const std::vector<std::string>& file_ids) {
  std::vector<std::string> removed;
  for (const std::string& id : file_ids) {
    store.prepare("DELETE FROM workspace_attachments WHERE message_id = ?1 AND file_id = ?2")
        .bind(1, message_id)
        .bind(2, id)
        .run();
    if (store.changes() > 0) removed.push_back(id);
  }
  return removed;
}

// Positions follow the same rule as `add_attachments`. On a conflict only `record` is replaced, so
// the item keeps its earlier position while the counter still advances. For example, with items at
// 0 and 1, re-sharing the first and adding a new one leaves positions 0, 1 and 3.
void add_shared_items(Store& store, std::string_view message_id, const std::vector<SharedItemRow>& items) {
  Statement last = store.prepare("SELECT COALESCE(MAX(position) + 1, 0) FROM workspace_shared_items WHERE message_id = ?1");
  last.bind(1, message_id);
  std::int64_t position = last.step() ? last.integer(0) : 0;
  for (const SharedItemRow& item : items) {
    // Sharing the same item again in one message replaces the copy with the newer one.
    store
        .prepare(
            "INSERT INTO workspace_shared_items (message_id, kind, item_id, position, record) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(message_id, kind, item_id) DO UPDATE SET record = excluded.record")
        .bind(1, message_id)
        .bind(2, item.kind)
        .bind(3, item.item_id)
        .bind(4, position++)
        .bind(5, item.record.dump())
        .run();
  }
}

// Deletes are scoped to one kind, so the same item id under another kind is untouched. As with
// attachments, only ids that actually matched are returned.
std::vector<std::string> remove_shared_items(Store& store, std::string_view message_id, std::string_view kind,
                                             const std::vector<std::string>& item_ids) {
  std::vector<std::string> removed;
  for (const std::string& id : item_ids) {
    store.prepare("DELETE FROM workspace_shared_items WHERE message_id = ?1 AND kind = ?2 AND item_id = ?3")
        .bind(1, message_id)
        .bind(2, kind)
        .bind(3, id)
        .run();
    if (store.changes() > 0) removed.push_back(id);
  }
  return removed;
}

// A file on a removed message is not found here, even though `attachments_of` has no such filter.
std::optional<AttachmentRow> find_attachment(Store& store, std::string_view file_id) {
  Statement s = store.prepare(sql("SELECT ", kAttachmentColumns,
                                  " FROM workspace_attachments a JOIN workspace_messages m USING (message_id) "
                                  "WHERE a.file_id = ?1 AND m.date_removed IS NULL"));
  s.bind(1, file_id);
  if (!s.step()) return std::nullopt;
  return read_attachment(s);
}

// The join with messages is needed for the `m.workspace_id` column in `kAttachmentColumns`;
// attachments come back in their stored `position` order.
std::vector<AttachmentRow> attachments_of(Store& store, std::string_view message_id) {
  std::vector<AttachmentRow> out;
  Statement s = store.prepare(sql("SELECT ", kAttachmentColumns,
                                  " FROM workspace_attachments a JOIN workspace_messages m USING (message_id) "
                                  "WHERE a.message_id = ?1 ORDER BY a.position"));
  s.bind(1, message_id);
  while (s.step()) out.push_back(read_attachment(s));
  return out;
}

// Newest request first; `rowid` descending breaks ties between files requested at the same moment,
// so the order stays stable.
std::vector<AttachmentRow> files_of_workspace(Store& store, std::string_view workspace_id) {
  std::vector<AttachmentRow> out;
  Statement s = store.prepare(sql("SELECT ", kAttachmentColumns,
                                  " FROM workspace_attachments a JOIN workspace_messages m USING (message_id) "
                                  "WHERE m.workspace_id = ?1 AND m.date_removed IS NULL "
                                  "ORDER BY a.date_requested DESC, a.rowid DESC"));
  s.bind(1, workspace_id);
  while (s.step()) out.push_back(read_attachment(s));
  return out;
}

// Gathers files from every workspace the user is a member of, through the membership join, in the
// same newest-first order as `files_of_workspace`.
std::vector<AttachmentRow> files_of_member(Store& store, std::string_view user_id) {
  std::vector<AttachmentRow> out;
  Statement s = store.prepare(sql("SELECT ", kAttachmentColumns,
                                  " FROM workspace_attachments a JOIN workspace_messages m USING (message_id) "
                                  "JOIN workspace_members w ON w.workspace_id = m.workspace_id AND w.user_id = ?1 "
                                  "WHERE m.date_removed IS NULL ORDER BY a.date_requested DESC, a.rowid DESC"));
  s.bind(1, user_id);
  while (s.step()) out.push_back(read_attachment(s));
  return out;
}

// Rewrites the mutable fields of the attachment named by `row.file_id`. Its message, position,
// content type, size, storage key, uploader and request date stay as they were, so changes to
// those fields in `row` are ignored.
void update_attachment(Store& store, const AttachmentRow& row) {
  store
      .prepare(
          "UPDATE workspace_attachments SET name = ?2, description = ?3, status_id = ?4, has_thumbnail = ?5, "
          "contents_complete = ?6, threat_found = ?7, date_uploaded = ?8, date_last_updated = ?9, "
          "date_processed = ?10 WHERE file_id = ?1")
      .bind(1, row.file_id)
      .bind(2, row.name)
      .bind(3, row.description)
      .bind(4, row.status_id)
      .bind(5, row.has_thumbnail)
      .bind(6, row.contents_complete)
      .bind(7, row.threat_found)
      .bind(8, row.date_uploaded)
      .bind(9, row.date_last_updated)
      .bind(10, row.date_processed)
      .run();
}

void delete_attachment(Store& store, std::string_view file_id) {
  store.prepare("DELETE FROM workspace_attachments WHERE file_id = ?1").bind(1, file_id).run();
}

// Bumps `date_changed` so the sync queries return the message again; removed messages are skipped.
void touch_message(Store& store, std::string_view message_id, std::string_view stamp) {
  store.prepare("UPDATE workspace_messages SET date_changed = ?2 WHERE message_id = ?1 AND date_removed IS NULL")
      .bind(1, message_id)
      .bind(2, stamp)
      .run();
}

// Collects the storage key of each attachment in the workspace, with no filter on removed
// messages.
std::vector<std::string> storage_keys_of_workspace(Store& store, std::string_view workspace_id) {
  std::vector<std::string> keys;
  Statement s = store.prepare(
      "SELECT a.storage_key FROM workspace_attachments a JOIN workspace_messages m USING (message_id) "
      "WHERE m.workspace_id = ?1");
  s.bind(1, workspace_id);
  while (s.step()) keys.push_back(s.text(0));
  return keys;
}

// Stores the message, its attachments and its sequence number in one transaction. `date_changed`
// starts equal to `date_delivered`, since parameter 7 is bound to both. The counter is bumped
// first and then copied into this message's `seq`: a counter of 41 becomes 42 and the message gets
// 42. Finally every member who had hidden the workspace sees it again.
void insert_message(Store& store, const MessageRow& row, const std::vector<AttachmentRow>& attachments) {
  store.transaction([&] {
    store
        .prepare(
            "INSERT INTO workspace_messages (message_id, workspace_id, sender_id, content, optimistic_message_id, "
            "date_sent, date_delivered, date_changed, system_generated) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)")
        .bind(1, row.message_id)
        .bind(2, row.workspace_id)
        .bind(3, row.sender_id)
        .bind(4, row.content)
        .bind(5, row.optimistic_message_id)
        .bind(6, row.date_sent)
        .bind(7, row.date_delivered)
        .bind(8, row.system_generated)
        .run();
    add_attachments(store, row.message_id, attachments);
    store.prepare("UPDATE workspace_counters SET value = value + 1 WHERE name = 'message_seq'").run();
    store
        .prepare(
            "UPDATE workspace_messages SET seq = (SELECT value FROM workspace_counters WHERE name = 'message_seq') "
            "WHERE message_id = ?1")
        .bind(1, row.message_id)
        .run();
    store.prepare("UPDATE workspace_members SET hidden = 0 WHERE workspace_id = ?1 AND hidden != 0")
        .bind(1, row.workspace_id)
        .run();
  });
}

// Requiring the workspace id means a message id from another workspace yields nothing.
std::optional<MessageRow> find_message(Store& store, std::string_view workspace_id, std::string_view message_id) {
  Statement s = store.prepare(
      sql("SELECT ", kMessageColumns, " FROM workspace_messages WHERE message_id = ?1 AND workspace_id = ?2"));
  s.bind(1, message_id).bind(2, workspace_id);
  if (!s.step()) return std::nullopt;
  return read_message(s);
}

// `date_changed` is set to the edit time so the sync queries return the edited message.
void update_message_content(Store& store, std::string_view message_id, std::string_view content,
                            std::string_view date_last_updated) {
  store
      .prepare(
          "UPDATE workspace_messages SET content = ?2, date_last_updated = ?3, date_changed = ?3 WHERE message_id = ?1")
      .bind(1, message_id)
      .bind(2, content)
      .bind(3, date_last_updated)
      .run();
}

// Soft delete: the row stays with empty content and a removal date, so clients syncing by
// `date_changed` learn of the removal. Its attachments, shared items, reactions and pending
// reaction notices are deleted in the same transaction.
void remove_message(Store& store, std::string_view message_id, std::string_view date_removed) {
  store.transaction([&] {
    store
        .prepare(
            "UPDATE workspace_messages SET content = '', date_removed = ?2, date_changed = ?2 WHERE message_id = ?1")
        .bind(1, message_id)
        .bind(2, date_removed)
        .run();
    for (const char* table :
         {"workspace_attachments", "workspace_shared_items", "workspace_reactions", "workspace_new_reactions"}) {
      store.prepare(sql("DELETE FROM ", table, " WHERE message_id = ?1")).bind(1, message_id).run();
    }
  });
}

// Returns the newest `limit` messages, newest first. With `changed_since`, removed messages are
// included so a client can drop them; without it they are excluded. Parameter 3 appears only in
// the first query, so it is bound only in that case.
std::vector<MessageRow> latest_messages(Store& store, std::string_view workspace_id, int limit,
                                        const std::optional<std::string>& changed_since) {
  std::vector<MessageRow> out;
  Statement s = changed_since
                    ? store.prepare(sql("SELECT ", kMessageColumns,
                                        " FROM workspace_messages WHERE workspace_id = ?1 AND date_changed >= ?3 "
                                        "ORDER BY date_sent DESC, date_delivered DESC, rowid DESC LIMIT ?2"))
                    : store.prepare(sql("SELECT ", kMessageColumns,
                                        " FROM workspace_messages WHERE workspace_id = ?1 AND date_removed IS NULL "
                                        "ORDER BY date_sent DESC, date_delivered DESC, rowid DESC LIMIT ?2"));
  s.bind(1, workspace_id).bind(2, limit);
  if (changed_since) s.bind(3, *changed_since);
  while (s.step()) out.push_back(read_message(s));
  return out;
}

// Returns changes across all of the user's workspaces at once, removed messages included and with
// no limit, newest first.
std::vector<MessageRow> messages_changed_since(Store& store, std::string_view user_id, std::string_view since) {
  std::vector<MessageRow> out;
  Statement s = store.prepare(sql("SELECT ", kMessageColumns,
                                  " FROM workspace_messages WHERE date_changed >= ?2 "
                                  "AND workspace_id IN (SELECT workspace_id FROM workspace_members WHERE user_id = ?1) "
                                  "ORDER BY date_sent DESC, date_delivered DESC, rowid DESC"));
  s.bind(1, user_id).bind(2, since);
  while (s.step()) out.push_back(read_message(s));
  return out;
}

// Retries may have been stored twice, so this returns the earliest copy by `seq`, the one first
// stored.
std::optional<MessageRow> find_sent_message(Store& store, std::string_view workspace_id, std::string_view sender_id,
                                            std::string_view optimistic_message_id) {
  Statement s = store.prepare(sql("SELECT ", kMessageColumns,
                                  " FROM workspace_messages WHERE workspace_id = ?1 AND sender_id = ?2 "
                                  "AND optimistic_message_id = ?3 ORDER BY seq LIMIT 1"));
  s.bind(1, workspace_id).bind(2, sender_id).bind(3, optimistic_message_id);
  if (!s.step()) return std::nullopt;
  return read_message(s);
}

// Skips removed and system-generated messages and searches only the user's workspaces, newest
// first, capped at `limit`.
std::vector<MessageRow> search_messages(Store& store, std::string_view user_id, std::string_view text, int limit) {
  std::vector<MessageRow> out;
  // instr() on lower-cased text: the search term is never read as a pattern.
  Statement s = store.prepare(sql("SELECT ", kMessageColumns,
                                  " FROM workspace_messages WHERE date_removed IS NULL AND system_generated = 0 "
                                  "AND workspace_id IN (SELECT workspace_id FROM workspace_members WHERE user_id = ?1) "
                                  "AND instr(lower(content), lower(?2)) > 0 "
                                  "ORDER BY date_sent DESC, date_delivered DESC, rowid DESC LIMIT ?3"));
  s.bind(1, user_id).bind(2, text).bind(3, limit);
  while (s.step()) out.push_back(read_message(s));
  return out;
}

// The primary key allows one reaction per user and message, so at most one row can match.
std::optional<ReactionRow> find_reaction(Store& store, std::string_view message_id, std::string_view user_id) {
  Statement s = store.prepare("SELECT user_id, type, date FROM workspace_reactions WHERE message_id = ?1 AND user_id = ?2");
  s.bind(1, message_id).bind(2, user_id);
  if (!s.step()) return std::nullopt;
  return ReactionRow{s.text(0), s.text(1), s.text(2)};
}

// Oldest first, with the user id breaking ties; `message_json` tallies these per type.
std::vector<ReactionRow> reactions_of(Store& store, std::string_view message_id) {
  std::vector<ReactionRow> out;
  Statement s =
      store.prepare("SELECT user_id, type, date FROM workspace_reactions WHERE message_id = ?1 ORDER BY date, user_id");
  s.bind(1, message_id);
  while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2)});
  return out;
}

// The reaction is upserted, so a user switching type replaces their one reaction. A notice for the
// sender is added only when someone other than the sender reacts and the sender is still a member.
// The message's `date_changed` is bumped so the change syncs, all in one transaction.
void put_reaction(Store& store, const MessageRow& message, std::string_view user_id, std::string_view type,
                  std::string_view date) {
  store.transaction([&] {
    store
        .prepare(
            "INSERT INTO workspace_reactions (message_id, user_id, type, date) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT(message_id, user_id) DO UPDATE SET type = excluded.type, date = excluded.date")
        .bind(1, message.message_id)
        .bind(2, user_id)
        .bind(3, type)
        .bind(4, date)
        .run();
    if (message.sender_id != user_id) {
      store
          .prepare(
              "INSERT INTO workspace_new_reactions (user_id, workspace_id, message_id, reactor_id, type, date) "
              "SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE EXISTS (SELECT 1 FROM workspace_members "
              "WHERE workspace_id = ?2 AND user_id = ?1) "
              "ON CONFLICT(user_id, message_id, reactor_id) DO UPDATE SET type = excluded.type, date = excluded.date")
          .bind(1, message.sender_id)
          .bind(2, message.workspace_id)
          .bind(3, message.message_id)
          .bind(4, user_id)
          .bind(5, type)
          .bind(6, date)
          .run();
    }
    store.prepare("UPDATE workspace_messages SET date_changed = ?2 WHERE message_id = ?1")
        .bind(1, message.message_id)
        .bind(2, date)
        .run();
  });
}

// Removes the reaction, bumps `date_changed` so the removal syncs, and drops the matching notice,
// in one transaction.
void delete_reaction(Store& store, std::string_view message_id, std::string_view user_id, std::string_view date) {
  store.transaction([&] {
    store.prepare("DELETE FROM workspace_reactions WHERE message_id = ?1 AND user_id = ?2")
        .bind(1, message_id)
        .bind(2, user_id)
        .run();
    store.prepare("UPDATE workspace_messages SET date_changed = ?2 WHERE message_id = ?1")
        .bind(1, message_id)
        .bind(2, date)
        .run();
    // A withdrawn reaction is no longer news for the message's sender.
    store.prepare("DELETE FROM workspace_new_reactions WHERE message_id = ?1 AND reactor_id = ?2")
        .bind(1, message_id)
        .bind(2, user_id)
        .run();
  });
}

// `read_seq` takes the current counter, not the message's `seq`, so everything stored up to now
// becomes eligible as read. In an UPDATE each right-hand side sees the old column values, so the
// CASE compares against the previous `read_sent` whatever the assignment order. With a read point
// of (T5, D5), marking a message (T3, D3) leaves it at (T5, D5), while (T5, D7) moves it to (T5,
// D7). The timestamps compare as text.
void mark_read_through(Store& store, std::string_view user_id, const MessageRow& message) {
  store.transaction([&] {
    // The read position only moves forward, so a bookmark set on an older message never makes
    // read messages unread again.
    store
        .prepare(
            "UPDATE workspace_members SET bookmark_message_id = ?3, "
            "read_seq = (SELECT value FROM workspace_counters WHERE name = 'message_seq'), "
            "read_delivered = CASE WHEN (?4 > read_sent OR (?4 = read_sent AND ?5 > read_delivered)) "
            "THEN ?5 ELSE read_delivered END, "
            "read_sent = MAX(read_sent, ?4) "
            "WHERE workspace_id = ?1 AND user_id = ?2")
        .bind(1, message.workspace_id)
        .bind(2, user_id)
        .bind(3, message.message_id)
        .bind(4, message.date_sent)
        .bind(5, message.date_delivered)
        .run();
    // Reading a workspace also clears every pending reaction notice the user had in it.
    store.prepare("DELETE FROM workspace_new_reactions WHERE user_id = ?1 AND workspace_id = ?2")
        .bind(1, user_id)
        .bind(2, message.workspace_id)
        .run();
  });
}

// A message counts as unread only if it came after the member joined (`seq` > `join_seq`), was
// sent by someone else and is not removed. It must also fail to be both within `read_seq` and at
// or before the (date_sent, date_delivered) read point. With `join_seq` 10, `read_seq` 50 and a
// read point of T5: a message with `seq` 60 is unread whatever its date, `seq` 40 at T4 is read,
// and `seq` 40 at T6 is unread.
json unread_elements(Store& store, std::string_view user_id) {
  json out = json::array();
  Statement s = store.prepare(
      "SELECT m.workspace_id, m.message_id FROM workspace_members w "
      "JOIN workspace_messages m ON m.workspace_id = w.workspace_id AND m.seq > w.join_seq "
      "WHERE w.user_id = ?1 AND m.sender_id != ?1 AND m.date_removed IS NULL "
      "AND NOT (m.seq <= w.read_seq AND (m.date_sent < w.read_sent OR "
      "(m.date_sent = w.read_sent AND m.date_delivered <= w.read_delivered))) "
      "ORDER BY m.date_sent, m.date_delivered, m.seq");
  s.bind(1, user_id);
  while (s.step()) out.push_back({{"workspace_id", s.text(0)}, {"message_id", s.text(1)}});
  return out;
}

// The `user_id` key in each element holds the reactor, not the member the notices are for.
json new_reaction_elements(Store& store, std::string_view user_id) {
  json out = json::array();
  Statement s = store.prepare(
      "SELECT workspace_id, message_id, reactor_id, type, date FROM workspace_new_reactions WHERE user_id = ?1 "
      "ORDER BY date, reactor_id");
  s.bind(1, user_id);
  while (s.step()) {
    out.push_back({{"workspace_id", s.text(0)},
                   {"message_id", s.text(1)},
                   {"user_id", s.text(2)},
                   {"type", s.text(3)},
                   {"date", s.text(4)}});
  }
  return out;
}

// A user missing from `users` still yields an object with just the id, so callers always get a
// `user_id`.
json user_summary(Store& store, std::string_view user_id) {
  Statement s =
      store.prepare("SELECT first_name, last_name, company_name, role_id FROM users WHERE user_id = ?1");
  s.bind(1, user_id);
  if (!s.step()) return {{"user_id", user_id}};
  return {{"user_id", user_id},
          {"first_name", s.text(0)},
          {"last_name", s.text(1)},
          {"company_name", s.text(2)},
          {"role_id", s.integer(3)}};
}

// `hidden` false and `bookmark` null stay as the defaults when the viewer is not a member.
json workspace_json(Store& store, const WorkspaceRow& row, std::string_view viewer) {
  json record = {
      {"workspace_id", row.workspace_id},
      {"name", row.name},
      {"is_direct", row.is_direct},
      {"read_only", row.read_only},
      {"hidden", false},
      {"status", row.archived ? json{{"status_id", kStatusRemoved}, {"description", "Removed"}}
                              : json{{"status_id", kStatusActive}, {"description", "Active"}}},
      {"primary_user", user_summary(store, row.owner_id)},
      {"bookmark", nullptr},
      {"connection_id", json_or_null(row.connection_id)},
      {"invitation_id", json_or_null(row.invitation_id)},
      {"date_created", row.date_created},
  };
  {
    // Looks up the viewer's own membership; a NULL bookmark leaves `bookmark` as null.
    Statement s = store.prepare(
        "SELECT hidden, bookmark_message_id FROM workspace_members WHERE workspace_id = ?1 AND user_id = ?2");
    s.bind(1, row.workspace_id).bind(2, viewer);
    if (s.step()) {
      record["hidden"] = s.integer(0) != 0;
      if (!s.is_null(1)) record["bookmark"] = {{"message_id", s.text(1)}};
    }
  }
  const std::vector<std::string> members = member_ids(store, row.workspace_id);
  record["member_count"] = members.size();
  record["avatar_info"] = nullptr;
  // With exactly two members, the avatar shows the member who is not the viewer; if the viewer is
  // not among them, the first member is shown.
  if (members.size() == 2) {
    const std::string& other = members[0] == viewer ? members[1] : members[0];
    record["avatar_info"] = user_summary(store, other);
  }
  {
    Statement s = store.prepare("SELECT EXISTS (SELECT 1 FROM workspace_avatars WHERE workspace_id = ?1)");
    s.bind(1, row.workspace_id);
    record["has_avatar"] = s.step() && s.integer(0) != 0;
  }
  record["last_message"] = nullptr;
  // `latest_messages` without `changed_since` skips removed messages, so this is the newest
  // message still present. The count adds the message's attachments and shared items together.
  if (const std::vector<MessageRow> last = latest_messages(store, row.workspace_id, 1); !last.empty()) {
    const MessageRow& m = last.front();
    Statement count = store.prepare(
        "SELECT (SELECT COUNT(*) FROM workspace_attachments WHERE message_id = ?1) + "
        "(SELECT COUNT(*) FROM workspace_shared_items WHERE message_id = ?1)");
    count.bind(1, m.message_id);
    record["last_message"] = {{"message_id", m.message_id},
                              {"content", m.content},
                              {"attachment_count", count.step() ? count.integer(0) : 0},
                              {"date_delivered", m.date_delivered},
                              {"date_last_updated", json_or_null(m.date_last_updated)}};
  }
  {
    // `MAX` over no rows still returns one NULL row, so a workspace with no reactions reports
    // null.
    Statement s = store.prepare(
        "SELECT MAX(r.date) FROM workspace_reactions r JOIN workspace_messages m ON m.message_id = r.message_id "
        "WHERE m.workspace_id = ?1");
    s.bind(1, row.workspace_id);
    record["last_reaction_date"] = s.step() ? json_or_null(s.optional_text(0)) : json();
  }
  return record;
}

// `correlation_id` appears only when set. With `placed`, the record also names its workspace and
// carries its message as a one-element `message_ids` array.
json attachment_json(Store& store, const AttachmentRow& row, bool placed) {
  json record = {
      {"file_id", row.file_id},
      {"name", row.name},
      {"content_type", row.content_type},
      {"size", row.size},
      {"storage_key", row.storage_key},
      {"status", {{"status_id", row.status_id}, {"description", file_status_description(row.status_id)}}},
      {"has_thumbnail", row.has_thumbnail},
      {"uploaded_by", user_summary(store, row.uploaded_by)},
      {"description", row.description},
      {"date_requested", row.date_requested},
      {"date_uploaded", json_or_null(row.date_uploaded)},
      {"date_last_updated", json_or_null(row.date_last_updated)},
  };
  if (row.correlation_id) record["correlation_id"] = *row.correlation_id;
  if (placed) {
    record["workspace_id"] = row.workspace_id;
    record["message_ids"] = json::array({row.message_id});
  }
  return record;
}

// Files come first in position order, followed by the stored shared-item records parsed back from
// JSON in their own position order; the two lists are not interleaved.
json attachments_json(Store& store, std::string_view message_id) {
  json out = json::array();
  for (const AttachmentRow& row : attachments_of(store, message_id)) out.push_back(attachment_json(store, row));
  Statement s = store.prepare("SELECT record FROM workspace_shared_items WHERE message_id = ?1 ORDER BY position");
  s.bind(1, message_id);
  while (s.step()) out.push_back(json::parse(s.text(0)));
  return out;
}

// `optimistic_message_id` and `date_removed` are added only when set. `reaction_totals` counts
// reactions per type, for example two "like" and one "heart" give {"like": 2, "heart": 1}, and
// `my_reaction` stays null unless the viewer reacted.
json message_json(Store& store, const MessageRow& row, std::string_view viewer) {
  json record = {
      {"message_id", row.message_id},
      {"workspace_id", row.workspace_id},
      {"content", row.content},
      {"date_sent", row.date_sent},
      {"date_delivered", row.date_delivered},
      {"date_last_updated", json_or_null(row.date_last_updated)},
      {"sent_by", user_summary(store, row.sender_id)},
      {"system_generated", row.system_generated},
  };
  if (row.optimistic_message_id) record["optimistic_message_id"] = *row.optimistic_message_id;
  if (row.date_removed) record["date_removed"] = *row.date_removed;
  record["attachments"] = attachments_json(store, row.message_id);
  json totals = json::object();
  json mine = nullptr;
  for (const ReactionRow& reaction : reactions_of(store, row.message_id)) {
    totals[reaction.type] = totals.value(reaction.type, 0) + 1;
    if (reaction.user_id == viewer) mine = {{"type", reaction.type}, {"date", reaction.date}};
  }
  record["reaction_totals"] = std::move(totals);
  record["my_reaction"] = std::move(mine);
  return record;
}

// Lists current members and then pending requests (`pending` 0 before 1), each ordered by when
// they joined or were requested. The join with `users` drops ids that have no user row.
json members_json(Store& store, const WorkspaceRow& row, std::string_view viewer) {
  json out = json::array();
  Statement s = store.prepare(
      "SELECT u.user_id, u.first_name, u.last_name, u.company_name, u.mobile_number, u.role_id, e.pending "
      "FROM (SELECT user_id, date_added AS since, 0 AS pending FROM workspace_members WHERE workspace_id = ?1 "
      "      UNION ALL SELECT user_id, date_requested, 1 FROM workspace_member_requests WHERE workspace_id = ?1) e "
      "JOIN users u ON u.user_id = e.user_id ORDER BY e.pending, e.since, u.user_id");
  s.bind(1, row.workspace_id);
  // In a read-only workspace, anyone other than the owner sees only the owner in the list.
  const bool owner_only = row.read_only && viewer != row.owner_id;
  while (s.step()) {
    if (owner_only && s.text(0) != row.owner_id) continue;
    out.push_back({{"user_id", s.text(0)},
                   {"first_name", s.text(1)},
                   {"last_name", s.text(2)},
                   {"company_name", s.text(3)},
                   {"mobile_number", json_or_null(s.optional_text(4))},
                   {"role_id", s.integer(5)},
                   {"pending", s.integer(6) != 0}});
    // `connection_id` is added only when `people::connection_between` returns one for the viewer
    // and this user.
    if (const auto connection = people::connection_between(store, viewer, s.text(0))) {
      out.back()["connection_id"] = *connection;
    }
  }
  return out;
}

}  // namespace talvo::workspaces
