/*
 * Keeps secure links in three tables: the link itself with its owner and expiry, its recipients'
 * numbers, and its files. Rows in the last two are tied to the link by link_id and are deleted
 * with it. insert_link writes all three tables, and find_open_link, has_recipient and shared_files
 * read them back. On every call, shared_files joins the file rows to the vault and conversation
 * tables, so only files still open to the owner come out.
 */
#include "external_files/share_links.hpp"

#include "core/random.hpp"

namespace talvo::external_files {
namespace {

// Status of a file (vault or conversation) whose contents are stored and were found clean.
constexpr std::int64_t kAvailable = 4;

}  // namespace

void migrate(Store& store) {
  store.migrate("external_files", {
      R"sql(
        CREATE TABLE share_links (
          link_id TEXT PRIMARY KEY,
          owner_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
          expires_at INTEGER NOT NULL
        );
        CREATE TABLE share_link_recipients (
          link_id TEXT NOT NULL REFERENCES share_links(link_id) ON DELETE CASCADE,
          mobile_number TEXT NOT NULL,
          position INTEGER NOT NULL,
          PRIMARY KEY (link_id, mobile_number)
        );
        CREATE TABLE share_link_files (
          link_id TEXT NOT NULL REFERENCES share_links(link_id) ON DELETE CASCADE,
          position INTEGER NOT NULL,
          file_id TEXT NOT NULL,
          workspace_id TEXT,
          PRIMARY KEY (link_id, file_id)
        );
      )sql",
  });
}

std::string insert_link(Store& store, const NewLink& link) {
  const std::string link_id = random_hex(16);
  store.transaction([&] {
    store.prepare("INSERT INTO share_links (link_id, owner_id, expires_at) VALUES (?1, ?2, ?3)")
        .bind(1, link_id)
        .bind(2, link.owner_id)
        .bind(3, link.expires_at)
        .run();
    std::int64_t position = 0;
    for (const std::string& number : link.mobile_numbers) {
      // A number given twice is one recipient.
      store
          .prepare(
              "INSERT OR IGNORE INTO share_link_recipients (link_id, mobile_number, position) VALUES (?1, ?2, ?3)")
          .bind(1, link_id)
          .bind(2, number)
          .bind(3, position++)
          .run();
    }
    position = 0;
    // The key (link_id, file_id) makes a file named twice a single row, and the first entry wins.
    // The skipped duplicate still uses up a position, which leaves a gap that ORDER BY ignores.
    // Example: files A, B, A get positions 0, 1, 2, and A's row keeps position 0.
    for (const SharedEntry& file : link.files) {
      store
          .prepare(
              "INSERT OR IGNORE INTO share_link_files (link_id, position, file_id, workspace_id) "
              "VALUES (?1, ?2, ?3, ?4)")
          .bind(1, link_id)
          .bind(2, position++)
          .bind(3, file.file_id)
          .bind(4, file.workspace_id)
          .run();
    }
  });
  return link_id;
}

std::optional<OpenLink> find_open_link(Store& store, std::string_view link_id, std::int64_t now) {
  // The comparison is strict, so at exactly expires_at the link is already closed.
  Statement s = store.prepare("SELECT owner_id, expires_at FROM share_links WHERE link_id = ?1 AND expires_at > ?2");
  s.bind(1, link_id).bind(2, now);
  if (!s.step()) return std::nullopt;
  return OpenLink{std::string(link_id), s.text(0), s.integer(1)};
}

bool has_recipient(Store& store, std::string_view link_id, std::string_view mobile_number) {
  Statement s = store.prepare("SELECT 1 FROM share_link_recipients WHERE link_id = ?1 AND mobile_number = ?2");
  s.bind(1, link_id).bind(2, mobile_number);
  return s.step();
}

std::vector<SharedFile> shared_files(Store& store, const OpenLink& link) {
  // Both kinds in one query, in the order given; the joins are what drops removed files.
  Statement s = store.prepare(R"sql(
    SELECT f.file_id, v.name, v.content_type, v.size, v.storage_key, v.status_id, f.position
      FROM share_link_files f
      JOIN vault_files v ON v.file_id = f.file_id AND v.user_id = ?2 AND v.date_removed IS NULL
     WHERE f.link_id = ?1 AND f.workspace_id IS NULL
    UNION ALL
    SELECT f.file_id, a.name, a.content_type, a.size, a.storage_key, a.status_id, f.position
      FROM share_link_files f
      JOIN workspace_attachments a ON a.file_id = f.file_id
      JOIN workspace_messages m ON m.message_id = a.message_id AND m.workspace_id = f.workspace_id
                                AND m.date_removed IS NULL
      JOIN workspace_members w ON w.workspace_id = f.workspace_id AND w.user_id = ?2
     WHERE f.link_id = ?1 AND f.workspace_id IS NOT NULL
    ORDER BY 7
  )sql");
  // ?2 binds the owner: the vault join keeps only the owner's own files, and the conversation join
  // keeps a file only while the owner is still a member. ORDER BY 7 sorts the union by position.
  s.bind(1, link.link_id).bind(2, link.owner_id);
  std::vector<SharedFile> files;
  while (s.step()) {
    // The order of the fields matches the SELECT; downloadable is true only when status_id equals
    // kAvailable.
    files.push_back({s.text(0), s.text(1), s.text(2), s.integer(3), s.text(4), s.integer(5) == kAvailable});
  }
  return files;
}

std::optional<SharedFile> shared_file(Store& store, const OpenLink& link, std::string_view file_id) {
  // Builds the full list and scans it, so a file is found only if it would also be listed, under
  // the same live checks.
  for (SharedFile& file : shared_files(store, link)) {
    if (file.file_id == file_id) return std::move(file);
  }
  return std::nullopt;
}

}  // namespace talvo::external_files
