// The asset handler serving the bundle's largest file vs. raw Brotli decoding of the same bytes.
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <vector>

#include "assets/asset_handler.hpp"
#include "assets/embedded_table.hpp"

namespace {

// A stream buffer with no storage, so every character written reaches overflow, which accepts and
// discards it; the handler's warnings are still formatted but nothing is printed.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// Runs `run` `rounds` times and returns the middle of the sorted times in milliseconds; with 41
// rounds that is index 20, so a few slow rounds do not move the result. `rounds` must be at least
// 1, or an empty vector is indexed.
template <typename F>
double median_ms(int rounds, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const auto& table = talvo::bundle_assets();
  std::string_view largest;
  talvo::CompressedAsset asset;
  // Keeps the asset with the largest decompressed size; on a tie the key seen first stays.
  for (auto key : table.keys()) {
    const auto found = table.find(key);
    if (found && found->size > asset.size) {
      asset = *found;
      largest = key;
    }
  }
  NullBuffer null_buffer;
  std::ostream warnings(&null_buffer);
  // Sized to the decompressed size; each decode resets `size` first because
  // BrotliDecoderDecompress reads it as the buffer's capacity and overwrites it with the decoded
  // length.
  std::vector<std::uint8_t> out(asset.size);
  const int rounds = 41;
  std::size_t sink = 0;

  // Interleave warm-up of both paths before timing either.
  for (int i = 0; i < 3; ++i) {
    std::size_t size = out.size();
    BrotliDecoderDecompress(asset.data.size(), asset.data.data(), &size, out.data());
    talvo::answer_asset_request(table, largest, "talvo://localhost", warnings);
  }
  const double raw = median_ms(rounds, [&] {
    std::size_t size = out.size();
    BrotliDecoderDecompress(asset.data.size(), asset.data.data(), &size, out.data());
    sink += size;
  });
  const double handler = median_ms(rounds, [&] {
    auto answer = talvo::answer_asset_request(table, largest, "talvo://localhost", warnings);
    sink += std::get<talvo::AssetResponse>(answer).body.size();
  });
  std::printf("asset: %.*s, %zu bytes (%zu compressed)\n", static_cast<int>(largest.size()), largest.data(), asset.size,
              asset.data.size());
  std::printf("raw brotli decode  median %8.3f ms\n", raw);
  std::printf("asset handler      median %8.3f ms\n", handler);
  std::printf("ratio handler/raw  %.3f (goal <= 1.10)\n", handler / raw);
  // `sink` adds up the decoded and served byte counts so the timed work has a visible result; a
  // total of zero means nothing was produced, and the exit status is then 1.
  return sink == 0 ? 1 : 0;
}
