#pragma once
// The reference a benchmark measures vault uploads against: one POST of a whole body, streamed to
// disk as it arrives and put in place with the same flush-and-rename as a completed upload.
// Registered only when talvo-services runs with --bench-sink.
#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// The stored body: each POST replaces the previous one, so repeated rounds use no more disk.
inline constexpr std::string_view kBenchSinkName = "latest";

// POST /bench-sink (session token; body up to the per-file vault limit) → {"size"}.
void register_bench_sink_route(Router& router, ServiceContext& context);

}  // namespace talvo
