#include "push/push_service.hpp"

namespace talvo {

void migrate_push(Store&) {}
void register_push_routes(Router&, ServiceContext&) {}

}  // namespace talvo
