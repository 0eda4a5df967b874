#include "assets/asset_table.hpp"

#include <brotli/decode.h>

namespace talvo {

std::optional<std::vector<std::uint8_t>> decompress_asset(const CompressedAsset& asset) {
  // One byte of slack tells a body longer than recorded apart from an exact fit.
  std::vector<std::uint8_t> out(asset.size + 1);
  std::size_t out_size = out.size();
  const auto result =
      BrotliDecoderDecompress(asset.data.size(), asset.data.data(), &out_size, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size) return std::nullopt;
  out.resize(out_size);
  return out;
}

std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view key) {
  const auto asset = table.find(key);
  if (!asset) return std::nullopt;
  return decompress_asset(*asset);
}

}  // namespace talvo
