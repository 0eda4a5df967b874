#pragma once
#include <span>
#include <string_view>

#include "assets/asset_table.hpp"

namespace talvo {

// A table compiled into the executable by talvo-embed: constant-time lookup on static data.
class EmbeddedAssetTable : public AssetTable {
 public:
  virtual std::span<const std::string_view> keys() const = 0;
};

// The interface bundle chosen at configure time (see host/CMakeLists.txt).
const EmbeddedAssetTable& bundle_assets();

}  // namespace talvo
