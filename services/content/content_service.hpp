#pragma once
// Content links (/content): stored bytes fetched with a signed, expiring URL and no bearer
// token, so the host's downloads and the web view's media elements can read them directly.
#include <chrono>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// How long a content link stays valid after it was handed out.
inline constexpr std::chrono::seconds kContentLinkLifetime{3600};

void register_content_routes(Router& router, ServiceContext& context);

}  // namespace talvo
