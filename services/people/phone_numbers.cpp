/*
 * Decides whether a string is a usable mobile number, first by strict E.164 shape and then by
 * libphonenumber's numbering metadata, and applies that test to a JSON body field.
 */
#include "people/phone_numbers.hpp"

#include <phonenumbers/phonenumberutil.h>

#include "core/http.hpp"
#include "core/validate.hpp"

namespace talvo::people {

bool is_valid_number(std::string_view e164) {
  // The shape check comes first because Parse alone accepts spaced forms such as "+1 201 555
  // 0123".
  if (!is_e164(e164)) return false;
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumber parsed;
  // "ZZ": no default region, the number carries its country code.
  if (util.Parse(std::string(e164), "ZZ", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR) return false;
  return util.IsValidNumber(parsed);
}

// require_string refuses a missing or non-string field before the number itself is checked.
std::string require_valid_number(const nlohmann::json& body, const char* field) {
  std::string number = require_string(body, field);
  if (!is_valid_number(number)) {
    throw_invalid_request(std::string("The field `") + field + "` must be a valid mobile number in E.164 form.");
  }
  return number;
}

}  // namespace talvo::people
