/*
 * Serves stored bytes at /content/{area}/{key} to anyone holding a signed link. The handler checks
 * the HMAC signature over area, key, type and expiry text first, then the expiry against the
 * clock, then that the area is public and the file exists. Last it answers the Range header with a
 * 416, a 206 slice or the whole file, streamed from disk.
 */
#include "content/content_service.hpp"

#include <charconv>

#include "content/byte_range.hpp"
#include "content/content_store.hpp"
#include "content/content_urls.hpp"

namespace talvo {
namespace {

// Open-ended ranges (what media players ask first) are answered in slices of this size.
constexpr std::uint64_t kMaxRangeLength = 8u << 20;

[[noreturn]] void refuse(std::string_view message) { throw ApiError(403, "invalid-content-link", std::string(message)); }

// The content type is copied into a response header, so control characters would break the header
// lines.
bool is_header_safe(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

void register_content_routes(Router& router, ServiceContext& context) {
  const ContentStore contents(context.config.data_dir);
  // contents and signer are copied into the handler; context is captured by reference and must
  // outlive the router.
  const ContentUrlSigner signer = ContentUrlSigner::open(context.config.data_dir);

  router.under("/content").add("GET", "/{area}/{key}", Access::Public, [&context, contents, signer](RequestContext& call) {
    const std::string& area_text = call.param("area");
    const std::string& key = call.param("key");
    const std::string type = call.query("type").value_or("");
    const std::string expires_text = call.query("expires").value_or("");
    const std::string signature = call.query("signature").value_or("");
    // The signature covers the expiry text exactly as given, so a link with an altered expiry
    // fails here before it is parsed.
    if (!signer.verify(area_text, key, type, expires_text, signature) || !is_header_safe(type)) {
      refuse("This content link is not valid.");
    }
    std::int64_t expires = 0;
    const auto [end, error] = std::from_chars(expires_text.data(), expires_text.data() + expires_text.size(), expires);
    if (error != std::errc() || end != expires_text.data() + expires_text.size()) refuse("This content link is not valid.");
    if (expires <= context.clock.unix_seconds()) refuse("This content link has expired.");

    const auto area = public_area(area_text);
    // A non-public area, a bad name and a missing file all answer the same 404.
    if (!area || !is_content_name(key)) throw_not_found("These contents no longer exist.");
    const auto size = contents.size_of(*area, key);
    if (!size) throw_not_found("These contents no longer exist.");

    const RangeRequest range = parse_range(call.request().header("range"), *size, kMaxRangeLength);
    Response response;
    if (range.kind == RangeRequest::Kind::Unsatisfiable) {
      response = Response::error(416, "range-not-satisfiable", "The requested range lies outside the contents.");
      response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(*size));
      return response;
    }
    const bool partial = range.kind == RangeRequest::Kind::Partial;
    const std::uint64_t first = partial ? range.first : 0;
    // A whole answer sends from byte 0 for the full size.
    const std::uint64_t length = partial ? range.length : *size;
    // The network layer reads the file as it sends it: a large video never sits whole in memory.
    response = Response::file_part(type.empty() ? "application/octet-stream" : type, contents.path_of(*area, key),
                                   first, length);
    if (partial) {
      response.status = 206;
      // With first 0, length 8388608 and size 20000000 this writes "bytes 0-8388607/20000000".
      response.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                         std::to_string(first + length - 1) + "/" +
                                                         std::to_string(*size));
    }
    response.headers.emplace_back("Accept-Ranges", "bytes");
    // The bytes are the users' own uploads: never let a browser run them as a page of ours.
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // The sandbox policy keeps a browser from treating the bytes as a page with script or
    // same-origin access.
    response.headers.emplace_back("Content-Security-Policy", "sandbox");
    response.headers.emplace_back("Cache-Control", "private, max-age=3600");
    return response;
  });
}

}  // namespace talvo
