#pragma once
// Field readers for JSON bodies: each throws 400 invalid-request naming the field.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace talvo {

// "+" followed by 7 to 15 digits, the first not 0.
[[nodiscard]] bool is_e164(std::string_view number);

[[nodiscard]] std::string require_string(const nlohmann::json& body, const char* field);
// Absent or null → nullopt; another type → 400.
[[nodiscard]] std::optional<std::string> optional_string(const nlohmann::json& body, const char* field);
[[nodiscard]] bool require_bool(const nlohmann::json& body, const char* field);
[[nodiscard]] std::int64_t require_integer(const nlohmann::json& body, const char* field);
// A required E.164 mobile number.
[[nodiscard]] std::string require_mobile_number(const nlohmann::json& body, const char* field);
// Checks a number taken from a path or query.
void check_mobile_number(std::string_view number);

// An identifier the client made for a record the services have not accepted yet: a UUID
// (8-4-4-4-12 hex digits, version 1 to 5, variant 8, 9, a or b, any case) or the all-zero UUID.
// Service identifiers never take this form.
[[nodiscard]] bool is_client_made_id(std::string_view id);

}  // namespace talvo
