/*
 * Checks text formats and reads typed fields from parsed JSON request bodies. The format checks
 * (is_e164, is_blank, is_client_made_id) only answer true or false. The readers look a field up
 * and check its JSON type; on a mismatch they throw through throw_invalid_request with a message
 * that names the field, so handlers receive plain C++ values or an error response. text_or_null
 * can also answer 413 when a text is too long.
 */
#include "core/validate.hpp"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "core/http.hpp"

namespace talvo {

bool is_e164(std::string_view number) {
  // The size bounds count the '+', so 7 to 15 digits are allowed, and checking the size first
  // keeps number[1] in range. Example: "+1201" (size 5) is refused at once, while "+12015550100"
  // (size 12) goes on to the digit loop.
  if (number.size() < 8 || number.size() > 16 || number[0] != '+' || number[1] == '0') return false;
  for (char c : number.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

namespace {
// bad_field never returns, so each reader dereferences `it` only for a field that was found and
// has the right type.
[[noreturn]] void bad_field(const char* field, const char* expected) {
  throw_invalid_request(std::string("The field `") + field + "` must be " + expected + ".");
}
}  // namespace

std::string require_string(const nlohmann::json& body, const char* field) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_string()) bad_field(field, "a text");
  return it->get<std::string>();
}

std::optional<std::string> optional_string(const nlohmann::json& body, const char* field) {
  auto it = body.find(field);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) bad_field(field, "a text");
  return it->get<std::string>();
}

std::optional<std::string> text_or_null(const nlohmann::json& value, const char* field, std::size_t max_bytes) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw_invalid_request(std::string("The field `") + field + "` must be a text or null.");
  // The limit counts bytes of the string, not characters; the message states it in whole KiB, for
  // example 65536 >> 10 = 64.
  if (value.get_ref<const std::string&>().size() > max_bytes) {
    throw ApiError(413, "payload-too-large", std::string("The field `") + field + "` may hold at most " +
                                                 std::to_string(max_bytes >> 10) + " KiB.");
  }
  return value.get<std::string>();
}

bool require_bool(const nlohmann::json& body, const char* field) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_boolean()) bad_field(field, "true or false");
  return it->get<bool>();
}

std::int64_t require_integer(const nlohmann::json& body, const char* field) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_number_integer()) bad_field(field, "a whole number");
  return it->get<std::int64_t>();
}

std::string require_mobile_number(const nlohmann::json& body, const char* field) {
  std::string number = require_string(body, field);
  if (!is_e164(number)) bad_field(field, "a mobile number in E.164 form (for example +12015550100)");
  return number;
}

void check_mobile_number(std::string_view number) {
  if (!is_e164(number)) throw_invalid_request("The mobile number must be in E.164 form (for example +12015550100).");
}

bool is_client_made_id(std::string_view id) {
  if (id == "00000000-0000-0000-0000-000000000000") return true;
  // After the all-zero form, only the fixed 36-character layout passes: hyphens at offsets 8, 13,
  // 18 and 23, and hex digits everywhere else.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  // Offset 14 is the first digit of the third group (the version) and offset 19 the first of the
  // fourth (the variant); tolower lets 'A' and 'B' match.
  const char version = id[14];
  const char variant = static_cast<char>(std::tolower(static_cast<unsigned char>(id[19])));
  return version >= '1' && version <= '5' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

}  // namespace talvo
