#pragma once
// `--seed demo`: demo accounts (and, as later services arrive, their content). Idempotent.
#include <array>
#include <string_view>

#include "core/service_context.hpp"

namespace talvo {

struct DemoUser {
  std::string_view user_id;  // fixed, so other modules' demo content can name its owner
  std::string_view mobile_number;
  std::string_view first_name;
  std::string_view last_name;
  std::string_view company_name;
  bool has_photo;
};

inline constexpr std::array<DemoUser, 3> kDemoUsers{{
    {"demo00000000000000000001", "+12015550100", "Avery", "Stone", "Stone & Field Architects", true},
    {"demo00000000000000000002", "+12015550101", "Jordan", "Reyes", "Harbor Family Office", false},
    {"demo00000000000000000003", "+12015550102", "Morgan", "Okafor", "Northwind Clinic", false},
}};

// Creates the demo accounts that do not exist yet (an account someone deleted comes back).
void seed_demo(ServiceContext& context);

}  // namespace talvo
