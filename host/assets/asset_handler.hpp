#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_table.hpp"

namespace talvo {

struct AssetResponse {
  std::vector<std::uint8_t> body;
  std::string media_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct AssetFailure {
  std::string message;  // "asset not found: <path>"
};

// Answers one request to the asset origin. `request_path` is the URL's path as requested (still
// percent-encoded); `window_origin` goes into Access-Control-Allow-Origin; fallbacks are reported on
// `warnings`, one line each.
std::variant<AssetResponse, AssetFailure> answer_asset_request(const AssetTable& table,
                                                               std::string_view request_path,
                                                               std::string_view window_origin,
                                                               std::ostream& warnings);

}  // namespace talvo
