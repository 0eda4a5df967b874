#pragma once
// The share portal (/portal/{link_id}): the page where a secure link's recipient proves their
// number with a texted code and downloads the shared files. A portal session is a cookie scoped to
// its link's path; no other route reads it, and bearer tokens are never taken here.
#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after migrate_external_files.
void migrate_portal(Store& store);
void register_portal_routes(Router& router, ServiceContext& context);

}  // namespace talvo
