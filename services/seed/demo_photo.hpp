#pragma once
// The demo profile photo, drawn and encoded as PNG at run time so no binary file is committed.
#include <string>

namespace talvo::seed {

// An RGB picture as PNG: `rgb` holds width * height * 3 bytes, row by row.
std::string encode_png(int width, int height, const std::string& rgb);

// A 128 x 128 portrait placeholder: a head and shoulders on a teal disc.
std::string demo_profile_photo_png();

}  // namespace talvo::seed
