#include "auth/auth_service.hpp"

namespace talvo {

void migrate_auth(Store&) {}

AuthService::AuthService(ServiceContext& context) : context_(context) {}

void AuthService::register_routes(Router&) {}

std::optional<Principal> AuthService::verify(std::string_view) const { return std::nullopt; }

}  // namespace talvo
