/*
 * Records that the signed-in user linked a Gmail or Outlook account. Both routes come from
 * record_link, which checks the named body field and upserts one row per user and provider with
 * the current time; the field's value is validated but never written to the store.
 */
#include "attachments/attachment_service.hpp"

#include <nlohmann/json.hpp>

#include "core/validate.hpp"

namespace talvo {
namespace {

constexpr std::size_t kMaxAccountId = 1024;

// Captures the context by reference, so it must outlive the router; the provider name is moved
// into the handler.
Handler record_link(ServiceContext& context, std::string provider, const char* field) {
  return [&context, provider = std::move(provider), field](RequestContext& call) {
    const std::string account = require_string(call.json(), field);
    // A blank value or one over 1024 bytes (the string's size, not characters) is refused before
    // anything is written.
    if (is_blank(account) || account.size() > kMaxAccountId) {
      throw_invalid_request(std::string("The field `") + field + "` must be 1 to 1024 characters long.");
    }
    // Linking the same provider again keeps a single row and only moves date_linked to now.
    context.store
        .prepare(
            "INSERT INTO mail_account_links (user_id, provider, date_linked) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(user_id, provider) DO UPDATE SET date_linked = excluded.date_linked")
        .bind(1, call.user_id())
        .bind(2, provider)
        .bind(3, iso8601(context.clock.now()))
        .run();
    return Response::no_content();
  };
}

}  // namespace

// Rows go with their user on delete through the cascade.
void migrate_attachments(Store& store) {
  store.migrate("attachments", {
      R"sql(
        CREATE TABLE mail_account_links (
          user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
          provider TEXT NOT NULL,
          date_linked TEXT NOT NULL,
          PRIMARY KEY (user_id, provider)
        );
      )sql",
  });
}

void register_attachment_routes(Router& router, ServiceContext& context) {
  router.under("/attachments")
      .add("POST", "/loginGmailUser", Access::User, record_link(context, "gmail", "gmailId"))
      .add("POST", "/login-outlook-user", Access::User, record_link(context, "outlook", "outlookId"));
}

}  // namespace talvo
