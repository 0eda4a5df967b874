#pragma once
// multipart/form-data bodies as browsers send them (chunk uploads). Parts point into the body,
// so a 2 MiB chunk is never copied while it is parsed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

struct FormPart {
  std::string name;                     // of Content-Disposition
  std::optional<std::string> filename;  // present on file parts
  std::string_view body;
};

// The parts of `body`, or nullopt when the type is not multipart/form-data with a boundary or
// the body does not follow it (missing delimiters, a part without a name, too many parts).
[[nodiscard]] std::optional<std::vector<FormPart>> parse_form_data(std::string_view content_type,
                                                                   std::string_view body);

}  // namespace talvo
