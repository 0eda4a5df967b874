// Hub fan-out: 100 connected clients, 1,000 events per second for 10 s, each event published to
// the users of every client. Prints delivered/sent and the delivery latency (publish call to
// record read by the client), all in one process on loopback.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "realtime/hub_protocol.hpp"
#include "testing/accounts.hpp"
#include "testing/test_server.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using steady = std::chrono::steady_clock;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count();
}

struct Tally {
  std::atomic<int> ready{0};
  std::atomic<int> failed{0};
  std::atomic<std::int64_t> delivered{0};
  std::vector<std::int64_t> latencies_ns;  // client thread only
};

class BenchClient : public std::enable_shared_from_this<BenchClient> {
 public:
  BenchClient(asio::io_context& io, Tally& tally) : ws_(io), tally_(tally) {}

  void start(std::uint16_t port, std::string token) {
    target_ = "/realtime/hub?access_token=" + token;
    host_ = "127.0.0.1:" + std::to_string(port);
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [self = shared_from_this()](beast::error_code error) {
          if (error) return self->fail();
          self->ws_.async_handshake(self->host_, self->target_, [self](beast::error_code handshake_error) {
            if (handshake_error) return self->fail();
            self->hello_ = std::string(R"({"protocol":"json","version":1})") + talvo::hub::kRecordSeparator;
            self->ws_.text(true);
            self->ws_.async_write(asio::buffer(self->hello_), [self](beast::error_code write_error, std::size_t) {
              if (write_error) return self->fail();
              self->read();
            });
          });
        });
  }

 private:
  void fail() { ++tally_.failed; }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return;
      (void)self->splitter_.feed(beast::buffers_to_string(self->buffer_.data()));
      self->buffer_.consume(self->buffer_.size());
      const std::int64_t received = now_ns();
      while (auto record = self->splitter_.next()) self->on_record(*record, received);
      self->read();
    });
  }

  void on_record(const std::string& record, std::int64_t received) {
    if (!ready_) {
      if (record == "{}") {
        ready_ = true;
        ++tally_.ready;
      } else {
        fail();
      }
      return;
    }
    constexpr std::string_view key = "\"sent_ns\":";
    const std::size_t at = record.find(key);
    if (at == std::string::npos) return;  // a ping
    std::int64_t sent = 0;
    const char* begin = record.data() + at + key.size();
    std::from_chars(begin, record.data() + record.size(), sent);
    tally_.latencies_ns.push_back(received - sent);
    ++tally_.delivered;
  }

  websocket::stream<beast::tcp_stream> ws_;
  Tally& tally_;
  beast::flat_buffer buffer_;
  talvo::hub::RecordSplitter splitter_{std::size_t{1} << 26};
  std::string target_, host_, hello_;
  bool ready_ = false;
};

double percentile_ms(std::vector<std::int64_t>& values, double fraction) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return static_cast<double>(values[index]) / 1e6;
}

}  // namespace

int main() {
  constexpr int kClients = 100;
  constexpr int kRate = 1000;
  constexpr int kSeconds = 10;

  talvo::testing::TestServerOptions options;
  options.seed_demo = true;
  talvo::testing::TestServer server(options);
  std::vector<std::string> users, sessions;
  for (const char* number : {"+12015550100", "+12015550101", "+12015550102"}) {
    const talvo::testing::Session session = talvo::testing::sign_in(server, number);
    sessions.push_back(session.access_token);
    users.push_back(session.user_id);
  }

  asio::io_context io;
  auto work = asio::make_work_guard(io);
  Tally tally;
  tally.latencies_ns.reserve(std::size_t{kClients} * kRate * kSeconds);
  for (int i = 0; i < kClients; ++i) {
    const std::string token = talvo::testing::hub_token(server, sessions[static_cast<std::size_t>(i) % sessions.size()]);
    std::make_shared<BenchClient>(io, tally)->start(server.port(), token);
  }
  std::thread client_thread([&] { io.run(); });
  const auto connect_deadline = steady::now() + std::chrono::seconds(20);
  while (tally.ready + tally.failed < kClients && steady::now() < connect_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (tally.ready != kClients) {
    std::printf("only %d of %d clients connected\n", tally.ready.load(), kClients);
    io.stop();
    client_thread.join();
    return 1;
  }

  // Paced on absolute deadlines, so a late tick is caught up rather than lost.
  const int events = kRate * kSeconds;
  const auto start = steady::now();
  for (int i = 0; i < events; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / kRate));
    server.hub().publish(users, "bench-event", {{"seq", i}, {"sent_ns", now_ns()}});
  }
  const double publish_seconds = std::chrono::duration<double>(steady::now() - start).count();
  const std::int64_t expected = std::int64_t{events} * kClients;
  const auto drain_deadline = steady::now() + std::chrono::seconds(10);
  while (tally.delivered < expected && steady::now() < drain_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  io.stop();
  client_thread.join();

  const std::int64_t delivered = tally.delivered;
  std::printf("hub fan-out: %d clients of %zu users, %d events/s for %d s (published in %.2f s)\n", kClients,
              users.size(), kRate, kSeconds, publish_seconds);
  std::printf("delivered/sent %lld/%lld = %.4f (goal 1.0)\n", static_cast<long long>(delivered),
              static_cast<long long>(expected), static_cast<double>(delivered) / static_cast<double>(expected));
  std::printf("delivery latency p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", percentile_ms(tally.latencies_ns, 0.5),
              percentile_ms(tally.latencies_ns, 0.99), percentile_ms(tally.latencies_ns, 1.0));
  return delivered == expected ? 0 : 1;
}
