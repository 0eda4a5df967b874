#pragma once
// The portal's page, script and style sheet, built into the program from assets/ so that the
// executable serves them with nothing to find at run time (see CMakeLists.txt).
#include <string_view>

namespace talvo::portal {

[[nodiscard]] std::string_view page_html();
[[nodiscard]] std::string_view script_js();
[[nodiscard]] std::string_view style_css();

}  // namespace talvo::portal
