/*
 * Registers the benchmark routes. POST /bench-sink has the router stream the body into a staging
 * file named by the first lambda; a worker then reads its size, flushes and renames it into the
 * bench-sink area under the fixed name, and the reply carries that size. POST /bench-sink/discard
 * answers an empty object for bodies up to 3 MiB.
 */
#include "content/bench_sink.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "content/content_store.hpp"

namespace talvo {

void register_bench_sink_route(Router& router, ServiceContext& context) {
  const ContentStore contents(context.config.data_dir);
  // The ContentStore constructor makes only the vault, thumbnail and staging folders, so the
  // bench-sink folder must exist here before any rename targets it.
  std::filesystem::create_directories(contents.root() / area_name(ContentArea::BenchSink));
  router.add_streamed(
      "POST", "/bench-sink", Access::User, static_cast<std::size_t>(context.config.vault_file_limit_bytes),
      [contents] { return contents.staging_path(new_content_key()); },
      [contents, &context](RequestContext& call, Reply reply) {
        const std::filesystem::path& body = call.request().body_file;
        if (body.empty()) throw_invalid_request("The body did not arrive as a file.");
        // The flush runs on a worker, as a completed upload's does.
        offload(
            context.disk, context.scheduler,
            [contents, body] {
              // The size is taken before the commit, because once the file is renamed the staging
              // path no longer exists.
              const std::uintmax_t size = std::filesystem::file_size(body);
              contents.commit_staged_file(body, ContentArea::BenchSink, kBenchSinkName);
              return size;
            },
            [reply](Outcome<std::uintmax_t> stored) {
              reply([&] { return Response::json(200, {{"size", stored.get()}}); });
            });
      });
  // The protocol's own limit: chunk requests read whole and dropped, nothing parsed or stored.
  constexpr std::size_t kDiscardBodyLimit = std::size_t{3} << 20;
  router.add(
      "POST", "/bench-sink/discard", Access::User, [](RequestContext&) { return Response::json(200, nlohmann::json::object()); },
      kDiscardBodyLimit);
}

}  // namespace talvo
