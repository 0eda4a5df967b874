#pragma once
// Password service (/passwords): the user's website logins. The `password` field is cipher text
// made by the client and is kept exactly as sent; the service never reads it.
#include <string>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after migrate_people (its rows reference users).
void migrate_passwords(Store& store);
void register_password_routes(Router& router, ServiceContext& context);

// Gives a demo user a few entries, enciphered with the configured passphrase. Does nothing when
// the user already has entries.
void seed_passwords_demo(ServiceContext& context, const std::string& user_id);

}  // namespace talvo
