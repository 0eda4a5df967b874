#pragma once
// Push-notification service (/push): the pending-items count kept per user.
#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

void migrate_push(Store& store);
void register_push_routes(Router& router, ServiceContext& context);

}  // namespace talvo
