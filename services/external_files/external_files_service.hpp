#pragma once
// External-file service (/external-files): creates secure links over the caller's own vault files
// and the files of conversations the caller belongs to. The share portal (/portal) opens them.
#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after the vault's and the workspaces' migrations (links name their files).
void migrate_external_files(Store& store);
void register_external_file_routes(Router& router, ServiceContext& context);

}  // namespace talvo
