/*
 * Turns the resumable-upload parameters of a chunk into its byte offset and length, or into the
 * reason it is refused. The checks run in order and the first failure is returned. The chunk size
 * range is checked first, so chunk_count never divides by zero.
 */
#include "vault_storage/chunk_plan.hpp"

#include <algorithm>

namespace talvo {

// Example: 2.5 MiB with 1 MiB chunks gives 2; 100 bytes with 64 KiB chunks gives 1.
std::int64_t chunk_count(std::int64_t file_size, std::int64_t chunk_size) {
  return std::max<std::int64_t>(file_size / chunk_size, 1);
}

std::variant<ChunkPlacement, std::string> place_chunk(const ChunkDescription& chunk, std::int64_t file_size) {
  if (chunk.chunk_size < kMinChunkSize || chunk.chunk_size > kMaxChunkSize) {
    return std::string("resumableChunkSize must be between 65536 and 1048576.");
  }
  if (chunk.total_size != file_size) {
    return "resumableTotalSize must be the size the file was created with (" + std::to_string(file_size) + ").";
  }
  const std::int64_t count = chunk_count(file_size, chunk.chunk_size);
  if (chunk.total_chunks != count) {
    return "resumableTotalChunks must be " + std::to_string(count) + " for this file and chunk size.";
  }
  if (chunk.number < 1 || chunk.number > count) {
    return "resumableChunkNumber must be between 1 and " + std::to_string(count) + ".";
  }
  // Example: 2.5 MiB file, 1 MiB chunks, chunk 2: offset 1 MiB, length 1.5 MiB.
  const std::int64_t offset = (chunk.number - 1) * chunk.chunk_size;
  const std::int64_t length = chunk.number < count ? chunk.chunk_size : file_size - offset;
  if (chunk.current_size != length) {
    return "resumableCurrentChunkSize must be " + std::to_string(length) + " for chunk " +
           std::to_string(chunk.number) + ".";
  }
  return ChunkPlacement{static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length)};
}

}  // namespace talvo
