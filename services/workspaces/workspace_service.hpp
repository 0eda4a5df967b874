#pragma once
// Workspace service (/workspace): conversations, their messages, reactions, read markers,
// typing notices, avatars, the unread and new-reaction lists and link previews. Every route
// answers only a member of the workspace it names; to anyone else the workspace does not exist.
#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after migrate_people (its rows reference users).
void migrate_workspaces(Store& store);
void register_workspace_routes(Router& router, ServiceContext& context);

// Connections (with their direct conversations) between every two demo users and one group of all
// three, each with a few messages. Does nothing when the first two demo users are connected.
void seed_workspaces_demo(ServiceContext& context);

}  // namespace talvo
