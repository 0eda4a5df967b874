#pragma once
// Media the demo seed cannot make in code, built into the program from services/vault/seed/.
#include <string_view>

namespace talvo::vault {

// Two seconds of a bouncing ball, 160 × 120, VP8 in WebM (plays in WebKitGTK and Chromium).
[[nodiscard]] std::string_view demo_video_webm();

}  // namespace talvo::vault
