#pragma once
// Password service (/passwords): the user's website logins. The `password` field is cipher text
// made by the client and is kept exactly as sent; the service never reads it.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after migrate_people (its rows reference users).
void migrate_passwords(Store& store);
void register_password_routes(Router& router, ServiceContext& context);

// The user's own entry as its record (what a conversation keeps a frozen copy of); nullopt for an
// unknown id and for someone else's entry alike.
[[nodiscard]] std::optional<nlohmann::json> own_password_record(Store& store, std::string_view password_id,
                                                               std::string_view user_id);

// Gives a demo user a few entries, enciphered with the configured passphrase. Does nothing when
// the user already has entries.
void seed_passwords_demo(ServiceContext& context, const std::string& user_id);

}  // namespace talvo
