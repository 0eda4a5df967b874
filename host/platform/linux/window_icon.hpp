#pragma once
#include <cstdint>

namespace talvo::platform {

// The default window icon: 48 x 48 pixels, 8-bit RGBA, row by row (icons/window-48.rgba).
inline constexpr int kWindowIconSize = 48;
extern const std::uint8_t kWindowIconPixels[kWindowIconSize * kWindowIconSize * 4];

}  // namespace talvo::platform
