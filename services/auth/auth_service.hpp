#pragma once
// Authentication service (/auth): texted codes, SMS and refresh grants, sign-up, published
// versions. It also resolves every bearer token for the router.
#include <optional>
#include <string_view>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Creates or upgrades this module's tables; runs after migrate_people (it references users).
void migrate_auth(Store& store);

class AuthService final : public TokenVerifier {
 public:
  explicit AuthService(ServiceContext& context);
  void register_routes(Router& router);
  [[nodiscard]] std::optional<Principal> verify(std::string_view bearer_token) const override;

 private:
  ServiceContext& context_;
};

}  // namespace talvo
