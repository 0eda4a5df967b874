#pragma once
// Secure links: files a user shares with people outside the service, who identify themselves by
// mobile number on the share portal. What a link holds is read live against the vault and the
// workspaces, so a file deleted, or a conversation left or deleted, drops out of the link at once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.hpp"

namespace talvo::external_files {

void migrate(Store& store);

struct SharedEntry {
  std::string file_id;
  std::optional<std::string> workspace_id;  // a conversation's file; otherwise the owner's vault file
};

struct NewLink {
  std::string owner_id;
  std::vector<std::string> mobile_numbers;  // E.164, in the order they were added
  std::vector<SharedEntry> files;
  std::int64_t expires_at = 0;  // Unix seconds
};

// Stores the link and returns its id (unguessable: 128 random bits).
[[nodiscard]] std::string insert_link(Store& store, const NewLink& link);

struct OpenLink {
  std::string link_id;
  std::string owner_id;
  std::int64_t expires_at = 0;
};

// The link while it has not expired; nullopt for an unknown or expired one.
[[nodiscard]] std::optional<OpenLink> find_open_link(Store& store, std::string_view link_id, std::int64_t now);
[[nodiscard]] bool has_recipient(Store& store, std::string_view link_id, std::string_view mobile_number);

struct SharedFile {
  std::string file_id;
  std::string name;
  std::string content_type;
  std::int64_t size = 0;
  std::string storage_key;
  bool downloadable = false;  // contents that are stored and were found clean
};

// The files still shared, in the order they were given: vault files the owner has not deleted,
// and files of live messages in conversations the owner still belongs to.
[[nodiscard]] std::vector<SharedFile> shared_files(Store& store, const OpenLink& link);
// One of them, by id.
[[nodiscard]] std::optional<SharedFile> shared_file(Store& store, const OpenLink& link, std::string_view file_id);

}  // namespace talvo::external_files
