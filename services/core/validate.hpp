#pragma once
// Field readers for JSON bodies: each throws 400 invalid-request naming the field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace talvo {

// "+" followed by 7 to 15 digits, the first not 0.
[[nodiscard]] bool is_e164(std::string_view number);

// Empty, or only spaces, tabs and line breaks.
[[nodiscard]] bool is_blank(std::string_view text);

[[nodiscard]] std::string require_string(const nlohmann::json& body, const char* field);
// Absent or null → nullopt; another type → 400.
[[nodiscard]] std::optional<std::string> optional_string(const nlohmann::json& body, const char* field);
// The value of `field` when it may be a text or null (→ nullopt): another type → 400, a text of
// more than `max_bytes` → 413 payload-too-large.
[[nodiscard]] std::optional<std::string> text_or_null(const nlohmann::json& value, const char* field,
                                                      std::size_t max_bytes);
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
