// A 1 GiB download on loopback through the host's download command vs. `curl -o` of the same URL:
// throughput ratio and the peak RSS growth of the host's path.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "bridge/command_table.hpp"
#include "tests/support/loopback_http_server.hpp"

namespace fs = std::filesystem;

namespace {

// 2^30 bytes, which the server below sends as exactly 1024 blocks of 1 MiB.
constexpr std::uint64_t kSize = 1ull << 30;

// Counts events and builds their payload as the window's sink does; keeps nothing.
class CountingSink final : public talvo::EventSink {
 public:
  // The payload is still serialized, so its cost is part of the host's time; the counters are
  // atomics so they can be updated from any thread.
  void emit(std::string, nlohmann::json payload) override {
    bytes_ += payload.dump().size();
    ++events_;
  }
  std::uint64_t events() const { return events_; }

 private:
  std::atomic<std::uint64_t> events_{0};
  std::atomic<std::uint64_t> bytes_{0};
};

// Returns the number after `field` on its line of /proc/self/status, in kB, or -1 when the field
// is absent; for "VmRSS:    51200 kB", atol skips the spaces and stops before " kB", giving 51200.
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Forks curl to write the URL into `file` and waits for it; the time includes fork and exec. The
// child exits 127 if curl cannot be started, and any non-zero exit or a file not exactly kSize
// bytes ends the whole program.
double run_curl(const std::string& url, const fs::path& file) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execlp("curl", "curl", "-s", "-o", file.c_str(), url.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(file) != kSize) {
    std::fprintf(stderr, "curl failed\n");
    std::exit(1);
  }
  return seconds_since(start);
}

}  // namespace

int main() {
  const std::string block(1 << 20, 'x');
  // Announces kSize in Content-Length, then sends the 1 MiB block until kSize is reached; kSize is
  // a whole number of blocks, so exactly kSize bytes go out. A failed send ends the reply.
  talvo::testing::LoopbackHttpServer server([&](int client, const std::string&) {
    if (!talvo::testing::send_all(client, talvo::testing::response_head(200, "Content-Length: " + std::to_string(kSize) + "\r\n"))) return;
    for (std::uint64_t sent = 0; sent < kSize; sent += block.size()) {
      if (!talvo::testing::send_all(client, block)) return;
    }
  });
  // The process ID in the folder name keeps runs at the same time apart.
  const fs::path folder = fs::temp_directory_path() / ("talvo-download-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string url = server.url("/1GiB");

  CountingSink sink;
  talvo::FileScope scope;
  std::ostringstream out;
  talvo::TaskPool pool(2);
  talvo::SaveTargets save_targets;
  talvo::CommandTable table({sink, scope, pool, folder, out, save_targets});

  // The baseline is taken before any download; VmHWM read later is the process's high-water mark,
  // and curl runs in a child process, so its memory is not in either figure.
  const long baseline_kib = status_kib("VmRSS:");
  double best_host = 1e9, best_curl = 1e9;
  for (int round = 0; round < 3; ++round) {
    fs::remove(folder / "host.bin");
    std::promise<std::string> done;
    const auto start = std::chrono::steady_clock::now();
    // `invoke` answers through the callback; the promise carries the envelope back and the main
    // thread blocks on it, so the timing covers the whole download.
    table.invoke("download_files", {{"url", url}, {"fileName", "host.bin"}},
                 [&](std::string envelope) { done.set_value(std::move(envelope)); });
    const std::string envelope = done.get_future().get();
    const double host_seconds = seconds_since(start);
    // Only the exact success envelope together with a file of full size counts as a download.
    if (envelope != R"({"ok":true,"value":null})" || fs::file_size(folder / "host.bin") != kSize) {
      std::fprintf(stderr, "host download failed: %s\n", envelope.c_str());
      return 1;
    }
    fs::remove(folder / "curl.bin");
    const double curl_seconds = run_curl(url, folder / "curl.bin");
    // Host and curl alternate in each of the 3 rounds, and the best time of each is kept.
    best_host = std::min(best_host, host_seconds);
    best_curl = std::min(best_curl, curl_seconds);
    std::printf("round %d: host %.3f s, curl %.3f s\n", round + 1, host_seconds, curl_seconds);
  }
  const long peak_kib = status_kib("VmHWM:");
  fs::remove_all(folder);

  const double gib = static_cast<double>(kSize) / (1 << 30);
  std::printf("host download   best %.3f s  %.2f GiB/s  (%llu progress events)\n", best_host, gib / best_host,
              static_cast<unsigned long long>(sink.events()));
  std::printf("curl -o         best %.3f s  %.2f GiB/s\n", best_curl, gib / best_curl);
  // Curl's time over the host's time equals the host's throughput over curl's; host 1.10 s against
  // curl 1.00 s gives 0.909.
  std::printf("throughput ratio host/curl %.3f (goal >= 0.9)\n", best_curl / best_host);
  std::printf("peak RSS growth %.1f MiB (goal <= 16 MiB)\n", static_cast<double>(peak_kib - baseline_kib) / 1024.0);
  return 0;
}
