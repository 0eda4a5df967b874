#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "util/unique_fd.hpp"

namespace talvo {

inline constexpr std::string_view kRequestError = "Request Error";
inline constexpr std::string_view kFileErrorPrefix = "Failed to read file: ";

// Opens (creating or truncating) the destination once the response headers have arrived; on failure
// the full rejection text.
using OpenDestination = std::function<std::variant<UniqueFd, std::string>()>;
// Called after each body chunk is written, with the bytes written so far and the total.
using ReportProgress = std::function<void(std::uint64_t progress, std::uint64_t total)>;

// When a download gives up with "Request Error": a server that never answers or stalls would
// otherwise hold a worker of the pool for good.
struct DownloadLimits {
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds low_speed_time{60};  // ... this long below low_speed_bytes per second
  long low_speed_bytes = 1;
};

// Streams the body of `url` (http or https) into the destination. Nothing on success, else the
// rejection text: "Request Error" or "Failed to read file: <system text>".
std::optional<std::string> download_to(const std::string& url, const OpenDestination& open_destination,
                                       const ReportProgress& report, std::stop_token stop,
                                       const DownloadLimits& limits = {});

// Creates or truncates `path` for writing.
std::variant<UniqueFd, std::string> open_destination_path(const std::filesystem::path& path);

// Creates or truncates `name` inside `folder`, never following a symbolic link in its place.
std::variant<UniqueFd, std::string> open_destination_in(const std::filesystem::path& folder,
                                                        std::string_view name);

// Whether `name` is a bare file name fit for the Downloads folder.
bool is_bare_file_name(std::string_view name);

// "Failed to read file: " followed by the system's text for `error_number`.
std::string file_error_text(int error_number);

}  // namespace talvo
