// The main-loop side of the backend: replies settled on other threads, and the ranged file stream.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/linux/file_range_stream.hpp"
#include "platform/linux/main_queue.hpp"
#include "tests/support/files.hpp"

namespace talvo::platform {
namespace {

// Stands for WebKit's reply object: records where it was answered and where it was released.
struct ReplyProbe {
  std::thread::id answered_on;
  std::thread::id released_on;
  std::string envelope;
  int answers = 0;
};

// Its destructor records the releasing thread, so it shows where the last copy of the answer was
// freed.
struct Probed {
  explicit Probed(ReplyProbe& into) : probe(into) {}
  ~Probed() { probe.released_on = std::this_thread::get_id(); }
  ReplyProbe& probe;
};

// Probed is held through a shared_ptr captured by the answer, so it is destroyed only when the
// last copy of the answer goes away.
MainQueue::Answer answer_into(ReplyProbe& probe) {
  auto owned = std::make_shared<Probed>(probe);
  return [owned](const std::string& envelope) {
    owned->probe.answered_on = std::this_thread::get_id();
    owned->probe.envelope = envelope;
    ++owned->probe.answers;
  };
}

// Pumps the default GLib context without blocking and gives up after 10000 iterations, so a
// missing answer fails the test instead of hanging it.
void run_until(const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST(ReplyOnMain, SettledOnAWorkerIsAnsweredAndReleasedOnTheMainThread) {
  MainQueue queue;
  // The vector is sized before any worker starts and never resized, so the probe references held
  // by the workers stay valid.
  std::vector<ReplyProbe> probes(64);
  {
    std::vector<std::thread> workers;
    for (auto& probe : probes) {
      CommandReply reply = queue.reply_on_main(answer_into(probe), "dropped");
      workers.emplace_back([reply = std::move(reply)]() mutable {
        reply("{\"ok\":true}");
        reply("{\"ok\":false}");  // a second settlement is ignored
        reply = nullptr;           // the worker lets go of its last copy
      });
    }
    for (auto& worker : workers) worker.join();
  }
  // Only pumping the main loop delivers the answers; the workers have all finished by now.
  run_until([&] { return std::all_of(probes.begin(), probes.end(), [](auto& p) { return p.answers == 1; }); });
  const auto main = std::this_thread::get_id();
  for (const auto& probe : probes) {
    EXPECT_EQ(probe.answers, 1);
    // The first settlement wins, and the fallback envelope "dropped" is never sent.
    EXPECT_EQ(probe.envelope, "{\"ok\":true}");
    EXPECT_EQ(probe.answered_on, main);
    EXPECT_EQ(probe.released_on, main);
  }
}

TEST(ReplyOnMain, DroppedUnsettledOnAWorkerIsStillAnsweredOnTheMainThread) {
  MainQueue queue;
  ReplyProbe probe;
  // The third argument is the envelope sent if the reply is dropped without being settled.
  CommandReply reply = queue.reply_on_main(answer_into(probe), "{\"ok\":false,\"error\":\"unanswered\"}");
  std::thread([reply = std::move(reply)]() mutable { reply = nullptr; }).join();
  EXPECT_EQ(probe.answers, 0) << "nothing happens off the main loop";
  run_until([&] { return probe.answers > 0; });
  EXPECT_EQ(probe.answers, 1);
  EXPECT_EQ(probe.envelope, "{\"ok\":false,\"error\":\"unanswered\"}");
  EXPECT_EQ(probe.answered_on, std::this_thread::get_id());
  EXPECT_EQ(probe.released_on, std::this_thread::get_id());
}

// Reads until end of stream (0) or a failure (negative), expecting no error on any read.
std::string read_all(GInputStream* stream) {
  std::string out;
  char buffer[7];  // small reads, so that the stream is read piece by piece
  while (true) {
    GError* error = nullptr;
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
    EXPECT_EQ(error, nullptr);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// The arguments are descriptor, offset and length: (5, 10) gives bytes 5 to 14, (15, 100) stops at
// the file's end after 5 bytes, and a length of 0 reads nothing and still closes successfully.
TEST(FileRangeStream, ReadsOnlyItsSpan) {
  talvo::testing::TempDir dir;
  const auto path = dir.path() / "f.bin";
  std::ofstream(path) << "0123456789abcdefghij";
  // Each call opens a fresh descriptor, so every stream gets its own.
  const auto open_file = [&] { return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); };

  GInputStream* middle = file_range_stream_new(open_file(), 5, 10);
  EXPECT_EQ(read_all(middle), "56789abcde");
  g_object_unref(middle);

  GInputStream* past_end = file_range_stream_new(open_file(), 15, 100);  // the file is shorter
  EXPECT_EQ(read_all(past_end), "fghij");
  g_object_unref(past_end);

  GInputStream* empty = file_range_stream_new(open_file(), 3, 0);
  EXPECT_EQ(read_all(empty), "");
  EXPECT_TRUE(g_input_stream_close(empty, nullptr, nullptr));
  g_object_unref(empty);
}

}  // namespace
}  // namespace talvo::platform
