#pragma once
// People service (/mgmt): profiles, photos, terms, push muting, membership lookup, usage events,
// connections and invitations.
#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Owns the `users` table that every other module's rows reference (ON DELETE CASCADE), so it
// migrates first.
void migrate_people(Store& store);
void register_people_routes(Router& router, ServiceContext& context);

}  // namespace talvo
