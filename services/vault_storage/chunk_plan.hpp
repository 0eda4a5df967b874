#pragma once
// Where a chunk of a chunked upload belongs in the file. Every chunk but the last holds exactly
// the chunk size; the last reaches the end of the file (between one and two chunk sizes, or
// the whole file when it is smaller than one chunk).
#include <cstdint>
#include <string>
#include <variant>

namespace talvo {

// The largest chunk size accepted; a last chunk then holds at most 2 MiB − 1 bytes.
inline constexpr std::int64_t kMaxChunkSize = std::int64_t{1} << 20;
// Small chunk sizes would make a large file millions of chunks.
inline constexpr std::int64_t kMinChunkSize = std::int64_t{64} << 10;

struct ChunkDescription {
  std::int64_t number = 0;        // 1-based
  std::int64_t chunk_size = 0;    // the nominal size of every chunk
  std::int64_t current_size = 0;  // bytes in this chunk
  std::int64_t total_size = 0;
  std::int64_t total_chunks = 0;
};

struct ChunkPlacement {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// max(floor(size / chunk_size), 1).
[[nodiscard]] std::int64_t chunk_count(std::int64_t file_size, std::int64_t chunk_size);

// Checks `chunk` against the size the file was created with; the reason when it does not fit.
[[nodiscard]] std::variant<ChunkPlacement, std::string> place_chunk(const ChunkDescription& chunk,
                                                                   std::int64_t file_size);

}  // namespace talvo
