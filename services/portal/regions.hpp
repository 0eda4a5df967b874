#pragma once
// The countries the portal's number field offers, from the published numbering plans.
#include <nlohmann/json_fwd.hpp>

namespace talvo::portal {

// [{"region": "US", "calling_code": 1, "national_prefix": "1"}, ...], by region code; the page
// names them in the reader's language.
[[nodiscard]] nlohmann::json calling_regions();

}  // namespace talvo::portal
