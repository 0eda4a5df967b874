#include "core/validate.hpp"

#include <nlohmann/json.hpp>

#include "core/http.hpp"

namespace talvo {

bool is_e164(std::string_view number) {
  if (number.size() < 8 || number.size() > 16 || number[0] != '+' || number[1] == '0') return false;
  for (char c : number.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

namespace {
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

}  // namespace talvo
