/*
 * Serves the one route that creates a secure link, a POST under /external-files for a signed-in
 * user. The handler checks the recipients first and computes the expiry from the clock and the
 * configured number of days. Then, inside one store transaction, it checks every named file
 * against the caller's access and stores the link through insert_link, answering with its id. Any
 * failed check throws, so a request that is only partly valid stores nothing.
 */
#include "external_files/external_files_service.hpp"

#include <nlohmann/json.hpp>

#include "core/validate.hpp"
#include "external_files/share_links.hpp"
#include "people/phone_numbers.hpp"
#include "vault/vault_records.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo {
namespace {

using nlohmann::json;
using namespace external_files;

constexpr std::size_t kMaxRecipients = 50;
constexpr std::size_t kMaxFiles = 500;
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

std::vector<std::string> recipients(const json& body) {
  const auto it = body.find("mobile_numbers");
  if (it == body.end() || !it->is_array() || it->empty() || it->size() > kMaxRecipients) {
    throw_invalid_request("The field `mobile_numbers` must list 1 to 50 numbers.");
  }
  std::vector<std::string> numbers;
  for (const json& number : *it) {
    if (!number.is_string() || !people::is_valid_number(number.get<std::string>())) {
      throw_invalid_request("Each of `mobile_numbers` must be a valid mobile number in E.164 form.");
    }
    // Duplicate numbers are kept here; insert_link collapses them into one recipient.
    numbers.push_back(number.get<std::string>());
  }
  return numbers;
}

// A file of a conversation the caller belongs to, carried by a message that still stands.
// Anything else answers 404, as for a conversation the caller cannot see.
void require_workspace_file(Store& store, const std::string& workspace_id, const std::string& file_id,
                            const std::string& user_id) {
  // Membership is checked first, so a conversation the caller is not in answers 404, just like one
  // that does not exist.
  if (!workspaces::find_membership(store, workspace_id, user_id)) throw_not_found("No such workspace.");
  Statement s = store.prepare(
      "SELECT 1 FROM workspace_attachments a JOIN workspace_messages m ON m.message_id = a.message_id "
      "WHERE a.file_id = ?1 AND m.workspace_id = ?2 AND m.date_removed IS NULL");
  s.bind(1, file_id).bind(2, workspace_id);
  if (!s.step()) throw_not_found("No such file in this workspace.");
}

std::vector<SharedEntry> shared_entries(Store& store, const json& body, const std::string& user_id) {
  const auto it = body.find("files");
  if (it == body.end() || !it->is_array() || it->empty() || it->size() > kMaxFiles) {
    throw_invalid_request("The field `files` must list 1 to 500 files.");
  }
  std::vector<SharedEntry> entries;
  for (const json& entry : *it) {
    if (!entry.is_object()) throw_invalid_request("Each of `files` must be an object.");
    const std::string file_id = require_string(entry, "file_id");
    const auto workspace_id = optional_string(entry, "workspace_id");
    const auto owner_id = optional_string(entry, "user_id");
    // Exactly one of the two must be present; naming both or neither is 400.
    if (workspace_id.has_value() == owner_id.has_value()) {
      throw_invalid_request("Each of `files` names either a `workspace_id` or the own `user_id`.");
    }
    if (workspace_id) {
      require_workspace_file(store, *workspace_id, file_id, user_id);
    } else {
      // A user_id other than the caller's is refused with 403 before the file is looked up.
      if (*owner_id != user_id) throw_forbidden("Only your own vault files can be shared.");
      (void)vault::require_own_file(store, file_id, user_id);
    }
    entries.push_back({file_id, workspace_id});
  }
  return entries;
}

}  // namespace

void migrate_external_files(Store& store) { external_files::migrate(store); }

void register_external_file_routes(Router& router, ServiceContext& context) {
  router.under("/external-files").add("POST", "/external_files", Access::User, [&context](RequestContext& call) {
    const json& body = call.json();
    NewLink link;
    link.owner_id = call.user_id();
    link.mobile_numbers = recipients(body);
    // Example: with share_link_days set to 7, the link expires at now + 604800 seconds.
    link.expires_at = context.clock.unix_seconds() + context.config.share_link_days * kSecondsPerDay;
    // The file checks run in the same transaction as the inserts, so a file that fails a check
    // throws before anything is stored.
    const std::string link_id = context.store.transaction([&] {
      link.files = shared_entries(context.store, body, link.owner_id);
      return insert_link(context.store, link);
    });
    return Response::json(200, {{"link_id", link_id}});
  });
}

}  // namespace talvo
