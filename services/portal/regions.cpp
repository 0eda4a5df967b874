/*
 * Builds the region list for the portal's number field from libphonenumber: every supported region
 * in the set's sorted order, with its country calling code and national dialling prefix.
 */
#include "portal/regions.hpp"

#include <set>
#include <string>

#include <nlohmann/json.hpp>
#include <phonenumbers/phonenumberutil.h>

namespace talvo::portal {

nlohmann::json calling_regions() {
  using i18n::phonenumbers::PhoneNumberUtil;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  std::set<std::string> regions;
  util.GetSupportedRegions(&regions);
  nlohmann::json out = nlohmann::json::array();
  for (const std::string& region : regions) {
    std::string prefix;
    // true strips non-digits from the prefix; a region without one leaves the string empty.
    util.GetNddPrefixForRegion(region, true, &prefix);
    out.push_back({{"region", region},
                   {"calling_code", util.GetCountryCodeForRegion(region)},
                   {"national_prefix", prefix}});
  }
  return out;
}

}  // namespace talvo::portal
