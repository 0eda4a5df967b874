#pragma once
#include <gio/gio.h>

#include <cstdint>

#include "util/unique_fd.hpp"

namespace talvo::platform {

// A stream of `length` bytes of the file from `offset`, read piece by piece as the reader asks (the
// file is never read whole). It owns the descriptor and ends early if the file shrinks meanwhile.
GInputStream* file_range_stream_new(UniqueFd fd, std::uint64_t offset, std::uint64_t length);

}  // namespace talvo::platform
