#pragma once
// Vault storage service (/vault-files): the contents of vault files, sent in chunks (in any
// order, a repeated chunk replacing its copy) and completed once all have arrived.
#include "core/router.hpp"
#include "core/service_context.hpp"
#include "vault_storage/chunk_storage.hpp"

namespace talvo {

// Runs after migrate_vault (its rows reference vault files).
void migrate_vault_storage(Store& store);
void register_vault_storage_routes(Router& router, ServiceContext& context);

}  // namespace talvo
