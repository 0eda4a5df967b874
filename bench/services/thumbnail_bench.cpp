// A profile GET's latency while 8 large pictures are being thumbnailed, against its latency at
// rest in the same run: two client threads GET /mgmt/user-profiles/me back to back (one kept-alive
// connection each) for a rest phase, then while 8 uploaded 6000 × 4000 PNGs are processed (from
// the first "processing" hub event to the eighth "available"). In-process services on loopback.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/accounts.hpp"
#include "testing/http_client.hpp"
#include "testing/test_server.hpp"

namespace {

using steady = std::chrono::steady_clock;
using talvo::testing::HttpResult;
using talvo::testing::Session;
using talvo::testing::TestServer;

constexpr int kPictures = 8;
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Upload chunks of 1 MiB.
constexpr std::int64_t kChunk = 1 << 20;

// A smooth picture: small as a PNG, but every pixel must still be inflated and filtered.
std::string large_png() {
  // RGB without alpha, 8 bits per channel; rows can be padded, so the row stride is used rather
  // than width × 3.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      guchar* p = pixels + y * stride + x * 3;
      // Red ramps from left to right, green from top to bottom, and blue wraps every 256 pixels
      // along the diagonal; at x = 3000 red is 3000 × 255 / 6000 = 127.
      p[0] = static_cast<guchar>(x * 255 / kWidth);
      p[1] = static_cast<guchar>(y * 255 / kHeight);
      p[2] = static_cast<guchar>((x + y) & 0xff);
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  // The PNG is encoded into a GLib buffer, then copied into the string before the buffer is freed.
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// The start time decides which phase a sample belongs to; `ms` is its duration.
struct Sample {
  steady::time_point start;
  double ms;
};

// Same nearest-lower-rank percentile as the hub benchmarks, on milliseconds directly; an empty set
// gives 0.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

// Keeps samples whose request started in [from, to); a request started just before `from` is left
// out even if it ran inside the window.
std::vector<double> within(const std::vector<Sample>& samples, steady::time_point from, steady::time_point to) {
  std::vector<double> out;
  for (const Sample& s : samples) {
    if (s.start >= from && s.start < to) out.push_back(s.ms);
  }
  return out;
}

// Builds and sends chunk `k` (counted from 1) of a resumable upload. The chunk count is size /
// kChunk rounded down, at least 1, and the last chunk takes the remainder: 2.5 MiB gives 2 chunks,
// [0, 1 MiB) and [1 MiB, 2.5 MiB).
HttpResult send_chunk(TestServer& server, const Session& session, const std::string& file_id,
                      const std::string& bytes, std::int64_t k) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  const std::int64_t count = std::max<std::int64_t>(size / kChunk, 1);
  const std::int64_t from = (k - 1) * kChunk;
  const std::int64_t to = k == count ? size : from + kChunk;
  const std::string boundary = "----BenchBoundary";
  std::string body;
  const std::pair<std::string, std::string> fields[] = {
      {"resumableChunkNumber", std::to_string(k)},  {"resumableChunkSize", std::to_string(kChunk)},
      {"resumableCurrentChunkSize", std::to_string(to - from)}, {"resumableTotalSize", std::to_string(size)},
      {"resumableTotalChunks", std::to_string(count)}};
  // The same fields go both into the query string and into form parts.
  std::string target = "/vault-files/files/" + file_id + "/contents/?";
  for (const auto& [name, value] : fields) {
    target += name + "=" + value + "&";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  // Drops the trailing '&'.
  target.pop_back();
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"p.png\"\r\n";
  body += "Content-Type: application/octet-stream\r\n\r\n";
  // The raw slice of the picture follows the file part's headers.
  body.append(bytes, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  body += "\r\n--" + boundary + "--\r\n";
  return server.request("POST", target, body,
                        talvo::testing::bearer_header(session.access_token,
                                                      {{"content-type", "multipart/form-data; boundary=" + boundary}}));
}

}  // namespace

int main() {
  const std::string picture = large_png();
  TestServer server;
  const Session session = talvo::testing::sign_up(server, talvo::testing::fresh_number());
  auto hub = talvo::testing::open_hub(server, session);
  const std::string folder =
      server.post("/household/categories", {{"name", "Bench"}}, session.access_token).json().value("category_id", "");

  std::atomic<bool> running{true};
  std::mutex samples_mutex;
  std::vector<Sample> samples;
  // Each load thread keeps its own samples and merges them under the mutex once, after it stops,
  // so no lock is taken between timed requests.
  auto load = [&] {
    talvo::testing::HttpClient client(server.base_url());
    const auto headers = talvo::testing::bearer(session.access_token);
    std::vector<Sample> mine;
    while (running) {
      const auto start = steady::now();
      const HttpResult answer = client.request("GET", "/mgmt/user-profiles/me", {}, headers);
      // A failed request is reported but its time is still recorded.
      if (answer.status != 200) std::fprintf(stderr, "profile GET answered %d\n", answer.status);
      mine.push_back({start, std::chrono::duration<double, std::milli>(steady::now() - start).count()});
    }
    std::lock_guard lock(samples_mutex);
    samples.insert(samples.end(), mine.begin(), mine.end());
  };
  std::vector<std::thread> clients;
  clients.emplace_back(load);
  clients.emplace_back(load);

  // The rest window starts a second in and ends after the 6 s sleep, leaving about 5 s of samples.
  const auto rest_from = steady::now() + std::chrono::seconds(1);  // past the connection set-up
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const auto rest_to = steady::now();

  // One batch, so that processing starts once all eight are stored.
  nlohmann::json files = nlohmann::json::array();
  for (int i = 0; i < kPictures; ++i) {
    files.push_back({{"name", "p" + std::to_string(i) + ".png"}, {"content_type", "image/png"}, {"size", picture.size()}});
  }
  const HttpResult created =
      server.post("/household/files", {{"category_id", folder}, {"files", files}}, session.access_token);
  // Each file's chunks are sent in order and the file is then marked complete, one file after
  // another.
  for (const auto& record : created.json()) {
    const std::string id = record["file_id"];
    // Must give the same chunk count as send_chunk computes, or the last chunk would be cut or
    // never sent.
    const std::int64_t chunks = std::max<std::int64_t>(static_cast<std::int64_t>(picture.size()) / kChunk, 1);
    for (std::int64_t k = 1; k <= chunks; ++k) send_chunk(server, session, id, picture, k);
    server.put("/vault-files/files/" + id + "/complete", nlohmann::json(), session.access_token);
  }
  steady::time_point busy_from;
  int available = 0;
  // Reads until the eighth "available" event, or until 60 s pass with no message; the default time
  // point marks busy_from as not yet set, so only the first "processing" event sets it.
  while (auto message = hub->next_message(std::chrono::seconds(60))) {
    const std::string target = message->value("target", "");
    if (target == "new-vault-file-processing" && busy_from == steady::time_point{}) busy_from = steady::now();
    if (target == "new-vault-file-available" && ++available == kPictures) break;
  }
  const auto busy_to = steady::now();
  // The load threads stop only after the busy window closes, and are joined before the samples are
  // read.
  running = false;
  for (std::thread& client : clients) client.join();
  // Fewer than eight means the loop ended on the 60 s wait.
  if (available != kPictures) {
    std::printf("only %d of %d pictures were processed\n", available, kPictures);
    return 1;
  }

  const auto rest = within(samples, rest_from, rest_to);
  const auto busy = within(samples, busy_from, busy_to);
  const double rest_p99 = percentile(rest, 0.99);
  const double busy_p99 = percentile(busy, 0.99);
  std::printf("%d pictures of %d x %d (PNG, %zu bytes each) thumbnailed in %.2f s\n", kPictures, kWidth, kHeight,
              picture.size(), std::chrono::duration<double>(busy_to - busy_from).count());
  std::printf("profile GET at rest:           %6zu requests  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", rest.size(),
              percentile(rest, 0.5), rest_p99, percentile(rest, 1.0));
  std::printf("profile GET while thumbnailing: %6zu requests  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", busy.size(),
              percentile(busy, 0.5), busy_p99, percentile(busy, 1.0));
  // The ratio is printed as 0 when the rest p99 is 0, to avoid dividing by zero.
  std::printf("ratio p99 while thumbnailing / at rest %.2f (goal <= 2)\n", rest_p99 > 0 ? busy_p99 / rest_p99 : 0.0);
  return 0;
}
