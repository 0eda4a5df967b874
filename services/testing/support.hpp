#pragma once
// Shared by the test server and the service process.
#include <filesystem>
#include <string>
#include <string_view>

namespace talvo::testing {

// A fresh folder under the system's temporary directory.
std::filesystem::path make_temp_dir(std::string_view prefix);
// The newest code texted to `mobile_number` in an outbox file; empty when none.
std::string last_code_in(const std::filesystem::path& outbox, std::string_view mobile_number);

}  // namespace talvo::testing
