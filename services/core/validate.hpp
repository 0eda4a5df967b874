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

}  // namespace talvo
