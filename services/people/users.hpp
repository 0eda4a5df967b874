#pragma once
// The `users` table: one row per account, referenced by every user-owned table of every module
// (REFERENCES users(user_id) ON DELETE CASCADE), so deleting the row deletes the account.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "store/store.hpp"

namespace talvo::people {

// The terms-of-use version that counts as accepted; older acceptances leave `tos_valid` false.
inline constexpr int kCurrentTermsVersion = 2;
inline constexpr int kSupportRoleId = 3;

struct NewUser {
  std::string user_id;  // empty: a fresh random id
  std::string mobile_number;
  std::string first_name;
  std::string last_name;
  std::string company_name;
  std::string email_address;
  int role_id = 1;
  int tos_version = 0;  // 0: not accepted yet
};

// Inserts the account and answers its id. The caller checks the number is free.
std::string create_user(Store& store, const Clock& clock, const NewUser& user);

[[nodiscard]] std::optional<std::string> user_id_for_number(Store& store, std::string_view mobile_number);

// The profile record as GET /user-profiles/me answers it; nullopt when the user does not exist.
[[nodiscard]] std::optional<nlohmann::json> profile_record(Store& store, std::string_view user_id);

// Whether `viewer` may see `target`'s profile data and photo: oneself, a connection, a member of
// a shared workspace and the other party of a pending invitation.
[[nodiscard]] bool may_see_user(Store& store, std::string_view viewer, std::string_view target);

// The users who are told about changes to `user_id`'s account: the user and their connections.
[[nodiscard]] std::vector<std::string> audience_of(Store& store, std::string_view user_id);

// Sets the photo (one per user), replacing an earlier one.
void store_photo(Store& store, const Clock& clock, std::string_view user_id, std::string_view content_type,
                 std::string_view bytes);

}  // namespace talvo::people
