#pragma once
// Conversation files: their contents through the workspace storage (/workspace-files, the vault's
// chunk engine and processing), the file routes of the workspace service (lists, details, delete,
// contents and thumbnails, members only), items shared into messages by id (vault files,
// conversation files, notes and passwords) and the vault's import of conversation files.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/router.hpp"
#include "core/service_context.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo::workspaces {

// What a send or an edit names by id, checked and copied; nothing is stored yet.
struct SharedByReference {
  std::vector<AttachmentRow> files;  // copies, Available at once
  std::vector<SharedItemRow> items;  // frozen notes and passwords
  std::vector<std::pair<std::string, std::string>> bytes;  // storage key shared → key of the copy
  [[nodiscard]] bool empty() const { return files.empty() && items.empty(); }
};

// Reads `vault_attachment_ids`, `workspace_attachment_ids`, `note_attachment_ids` and
// `password_attachment_ids`. Only the sender's own vault files, notes and passwords and files of
// conversations the sender is in are taken; anything else refuses the whole request (403 for
// another user's vault file, 404 for what the sender cannot see, 409 for a file not available).
[[nodiscard]] SharedByReference take_references(ServiceContext& context, const nlohmann::json& body,
                                                const std::string& sender_id, const std::string& stamp);
// Gives the copies their bytes (before their records are stored); `discard_bytes` undoes it.
void share_bytes(ServiceContext& context, const SharedByReference& shared);
// Removes stored contents and thumbnails on a worker.
void discard_bytes(ServiceContext& context, const std::vector<std::string>& storage_keys);

// The per-file limit of the vault applies to conversation files too (400 file-size-limit-exceeded).
void check_file_size(const ServiceContext& context, std::int64_t size);

// The file routes under /workspace (registered before the workspace routes, whose
// /workspaces/{id} would take /workspaces/files), the storage under /workspace-files and the
// import under /household; resumes processing cut short by a restart.
void register_workspace_file_routes(Router& router, ServiceContext& context);

}  // namespace talvo::workspaces
