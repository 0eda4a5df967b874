/*
 * Drives benchmark hub clients: each BenchClient connects over TCP, upgrades to WebSocket, sends
 * the JSON hello and then reads continuously while a timer pings every 10 s. The first record
 * decides the handshake: "{}" counts the client in Tally::ready, anything else in Tally::failed;
 * after that, each record holding `stamp_key` adds one latency. All clients share one Tally, whose
 * counters are atomics polled by other threads, while latencies_ns is written only on the thread
 * running the io_context. wait_connected and percentile_ms let the main thread wait for the
 * handshakes and summarise the latencies.
 */
#pragma once
// Hub connections for the benchmarks: many WebSocket clients on one io_context, each doing the
// JSON hub handshake, pinging as the real client does (the hub drops a connection silent for
// 30 s) and timing every record that carries a send time (nanoseconds of the steady clock,
// written after `stamp_key` as decimal digits).
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "realtime/hub_protocol.hpp"

namespace talvo::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using steady = std::chrono::steady_clock;

// Steady-clock nanoseconds, the same clock as the stamps publishers write, so a difference is only
// meaningful within one process.
inline std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count();
}

struct Tally {
  std::atomic<int> ready{0};
  std::atomic<int> failed{0};
  std::atomic<std::int64_t> delivered{0};
  std::vector<std::int64_t> latencies_ns;  // client thread only
};

// Must be owned by a shared_ptr before start(), because each handler captures shared_from_this()
// and that keeps the client alive between asynchronous steps.
class BenchClient : public std::enable_shared_from_this<BenchClient> {
 public:
  BenchClient(asio::io_context& io, Tally& tally, std::string stamp_key)
      : ws_(io), ping_timer_(io), tally_(tally), stamp_key_(std::move(stamp_key)) {}

  void start(std::uint16_t port, std::string token) {
    // Target and host are kept in members because async_handshake still reads them after start()
    // returns.
    target_ = "/realtime/hub?access_token=" + token;
    host_ = "127.0.0.1:" + std::to_string(port);
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [self = shared_from_this()](beast::error_code error) {
          if (error) return self->fail();
          self->ws_.async_handshake(self->host_, self->target_, [self](beast::error_code handshake_error) {
            if (handshake_error) return self->fail();
            // The hello lives in a member because async_write needs its buffer until the write
            // completes.
            self->hello_ = std::string(R"({"protocol":"json","version":1})") + talvo::hub::kRecordSeparator;
            self->ws_.text(true);
            self->ws_.async_write(asio::buffer(self->hello_), [self](beast::error_code write_error, std::size_t) {
              if (write_error) return self->fail();
              self->read();
              self->ping_later();
            });
          });
        });
  }

 private:
  // Counts the failure and starts no further operation, so the handlers holding `self` finish and
  // the client is released.
  void fail() { ++tally_.failed; }

  // Pings every 10 s, well inside the hub's 30 s silence limit; the chain ends on a timer error
  // such as cancellation or on a failed write.
  void ping_later() {
    ping_timer_.expires_after(std::chrono::seconds(10));
    ping_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->ws_.async_write(asio::buffer(kPing), [self](beast::error_code write_error, std::size_t) {
        if (!write_error) self->ping_later();
      });
    });
  }

  // Each frame is fed to the splitter and the buffer emptied; every record completed by that frame
  // gets the same receive time. A read error ends the loop without counting a failure.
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
    const std::size_t at = record.find(stamp_key_);
    if (at == std::string::npos) return;  // a ping, or an event that is not timed
    std::int64_t sent = 0;
    // The stamp's digits start right after the key; from_chars stops at the first non-digit, such
    // as the closing quote or brace.
    const char* begin = record.data() + at + stamp_key_.size();
    std::from_chars(begin, record.data() + record.size(), sent);
    tally_.latencies_ns.push_back(received - sent);
    ++tally_.delivered;
  }

  static constexpr std::string_view kPing = "{\"type\":6}\x1e";

  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer ping_timer_;
  Tally& tally_;
  std::string stamp_key_;
  beast::flat_buffer buffer_;
  // The splitter is limited to 2^26 bytes (64 MiB).
  talvo::hub::RecordSplitter splitter_{std::size_t{1} << 26};
  std::string target_, host_, hello_;
  bool ready_ = false;
};

// Waits up to `limit` for `count` clients to finish their handshake; false (saying so) when some
// did not.
inline bool wait_connected(const Tally& tally, int count, std::chrono::seconds limit) {
  const auto deadline = steady::now() + limit;
  // Stops once every client has reported either way, or at the deadline.
  while (tally.ready + tally.failed < count && steady::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (tally.ready == count) return true;
  std::printf("only %d of %d clients connected\n", tally.ready.load(), count);
  return false;
}

// Takes the values by copy because nth_element reorders them; the rank is floor(fraction × (n −
// 1)), so 1000 values at 0.99 give index 989, and 1.0 gives the maximum. Nanoseconds come back as
// milliseconds.
inline double percentile_ms(std::vector<std::int64_t> values, double fraction) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return static_cast<double>(values[index]) / 1e6;
}

}  // namespace talvo::bench
