/*
 * Serves the embedded interface bundle for the asset origin. It decodes the request path, finds
 * and decompresses a matching asset in the table, and wraps it with its media type and an
 * Access-Control-Allow-Origin header.
 */
#include "assets/asset_handler.hpp"

#include "assets/media_type.hpp"
#include "assets/percent_decode.hpp"

namespace talvo {

std::variant<AssetResponse, AssetFailure> answer_asset_request(const AssetTable& table,
                                                               std::string_view request_path,
                                                               std::string_view window_origin,
                                                               std::ostream& warnings) {
  // Only one trailing slash is dropped, so "/docs/" looks up "docs". A bare "/" becomes empty and
  // is served as index.html.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode_lossy(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // Lookups try the path, then the path plus ".html", then index.html. An asset that fails to
  // decompress counts as absent. `served` records which name the media type is chosen from, so
  // "/settings" with no such file is typed from index.html.
  std::string served = path;
  auto bytes = lookup_asset(table, "/" + path);
  if (!bytes) {
    warnings << path << " not found; fallback to " << path << ".html" << std::endl;
    served = path + ".html";
    bytes = lookup_asset(table, "/" + served);
  }
  if (!bytes) {
    served = "index.html";
    bytes = lookup_asset(table, "/index.html");
  }
  if (!bytes) return AssetFailure{"asset not found: " + path};

  AssetResponse response;
  response.media_type = std::string(choose_media_type(served, *bytes));
  response.headers = {{"Access-Control-Allow-Origin", std::string(window_origin)},
                      {"Content-Type", response.media_type}};
  response.body = std::move(*bytes);
  return response;
}

}  // namespace talvo
