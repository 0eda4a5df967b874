#pragma once
// Mail-attachment service (/attachments): the sign-in flow reports that the signed-in user linked
// a Gmail or Outlook account. Only that fact is kept, never the account's identifier.
#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after migrate_people (rows reference users).
void migrate_attachments(Store& store);
void register_attachment_routes(Router& router, ServiceContext& context);

}  // namespace talvo
