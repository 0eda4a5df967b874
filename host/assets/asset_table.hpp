#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace talvo {

// One Brotli-compressed file of the interface bundle and the size it decompresses to.
struct CompressedAsset {
  std::span<const std::uint8_t> data;
  std::size_t size = 0;
};

// A read-only map from keys ("/index.html") to compressed assets.
class AssetTable {
 public:
  virtual ~AssetTable() = default;
  virtual std::optional<CompressedAsset> find(std::string_view key) const = 0;
};

// The decompressed bytes of `key`, or nothing when it is absent or does not decompress.
std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view key);

// Decompresses one asset; nothing when the data is corrupt or not of the recorded size.
std::optional<std::vector<std::uint8_t>> decompress_asset(const CompressedAsset& asset);

}  // namespace talvo
