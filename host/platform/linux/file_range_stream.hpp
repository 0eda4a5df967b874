#pragma once
#include <gio/gio.h>

#include <cstdint>
#include <functional>

#include "util/unique_fd.hpp"

namespace talvo::platform {

// A stream of `length` bytes of the file from `offset`, read piece by piece as the reader asks (the
// file is never read whole). It owns the descriptor and ends early if the file shrinks meanwhile.
GInputStream* file_range_stream_new(UniqueFd fd, std::uint64_t offset, std::uint64_t length);

// Called on the main context of the thread that started the read, with the bytes or with the reason
// there are none (both borrowed: take a reference to keep them); exactly one is non-null.
using FileRangeDone = std::function<void(GBytes* bytes, GError* error)>;

// Reads `length` bytes of the file from `offset` at once on a worker thread. The whole span must be
// there: a file that ends before it is an error, so an answer never falls short of its declared length.
void read_file_range(UniqueFd fd, std::uint64_t offset, std::uint64_t length, FileRangeDone done);

}  // namespace talvo::platform
