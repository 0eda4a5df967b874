#pragma once
// `--seed demo`: demo accounts (and, as later services arrive, their content). Idempotent.
// The demo accounts are connected with each other (workspaces/workspace_seed.cpp); two more
// accounts and one number without an account have pending invitations with them.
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

// Accounts that are not connected with the demo accounts: one has invited Morgan, Avery has
// invited the other.
inline constexpr std::array<DemoUser, 2> kDemoContacts{{
    {"demo00000000000000000004", "+12015550103", "Riley", "Chen", "Chen Family Trust", false},
    {"demo00000000000000000005", "+12015550104", "Casey", "Brooks", "Brooks Legal", false},
}};
// Avery has invited this number, which has no account (as long as nobody signs up with it).
inline constexpr std::string_view kDemoInvitedNumber = "+12015550150";

// Creates the demo accounts that do not exist yet (an account someone deleted comes back), and
// the pending invitations that are missing: Riley to Morgan, Avery to Casey and Avery to the
// number without an account (untexted).
void seed_demo(ServiceContext& context);

}  // namespace talvo
