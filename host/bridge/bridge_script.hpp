#pragma once
#include <string>
#include <string_view>

namespace talvo {

// The document-start script that defines the bridge object for pages of `origin`; `token` marks its
// messages so that no other frame can speak for the application.
std::string bridge_script(std::string_view origin, std::string_view token, std::string_view invoke_handler,
                          std::string_view shell_handler);

}  // namespace talvo
