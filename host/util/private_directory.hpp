#pragma once
#include <filesystem>
#include <system_error>

namespace talvo {

// Makes `path` a folder only its owner can enter (mode 0700): created so, or tightened when it exists
// already. Missing parents are created with the default mode. The error, if any, names the cause.
std::error_code make_private_directory(const std::filesystem::path& path);

}  // namespace talvo
