#pragma once
// Vault service (/household): folders (categories), file records, the delta pull, moves,
// details, deletes, content links and thumbnails. Contents arrive through the vault storage
// service (/vault-files) and are served through content links (/content).
#include <string>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after migrate_people (its rows reference users).
void migrate_vault(Store& store);
// Also resumes file processing that a restart cut short.
void register_vault_routes(Router& router, ServiceContext& context);

// Gives a demo user folders and files (a picture, a PDF, a short video), all Available.
// Does nothing when the user already has folders.
void seed_vault_demo(ServiceContext& context, const std::string& user_id);

}  // namespace talvo
