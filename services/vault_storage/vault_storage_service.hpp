#pragma once
// Vault storage service (/vault-files): the contents of vault files, sent in chunks (in any
// order, a repeated chunk replacing its copy) and completed once all have arrived.
#include <chrono>
#include <cstddef>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// A chunk request: the largest last chunk (2 MiB − 1) plus room for the form fields.
inline constexpr std::size_t kChunkBodyLimit = (std::size_t{2} << 20) + (std::size_t{64} << 10);

// An upload without a chunk for this long is abandoned: its staged parts are removed, by a
// sweep at start and then at every interval.
inline constexpr std::chrono::hours kAbandonedUploadAge{24};
inline constexpr std::chrono::hours kAbandonedUploadSweepInterval{1};

// Runs after migrate_vault (its rows reference vault files).
void migrate_vault_storage(Store& store);
void register_vault_storage_routes(Router& router, ServiceContext& context);

}  // namespace talvo
