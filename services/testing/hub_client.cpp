/*
 * Drives a Beast WebSocket client on a private io_context, entirely from the calling thread. Each
 * call that looks blocking starts an async operation and then pumps the io_context until a
 * condition holds or a deadline passes. Once connect has upgraded the connection, a read stays
 * pending at all times: it feeds each frame to the hub RecordSplitter and queues the complete
 * records. next_record and next_message take records from that queue. A read error marks the
 * connection closed. send and handshake assume connect has returned 101.
 */
#include "testing/hub_client.hpp"

#include <gtest/gtest.h>

#include <deque>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "content/content_urls.hpp"
#include "realtime/hub_protocol.hpp"

namespace talvo::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using steady = std::chrono::steady_clock;

}  // namespace

struct HubClient::Impl {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
  hub::RecordSplitter splitter{std::size_t{1} << 26};
  std::deque<std::string> records;
  // Holds the body of a non-101 answer to the upgrade request.
  std::string refusal;
  bool open = false;
  bool closed = false;

  // Runs the io_context until `done` holds or the time is up.
  template <class Done>
  bool pump(Done done, std::chrono::milliseconds timeout) {
    // run_one_for runs at most one handler, so the condition is checked again after every handler,
    // and the remaining time shrinks each round.
    const auto deadline = steady::now() + timeout;
    while (!done()) {
      const auto now = steady::now();
      if (now >= deadline) return false;
      io.run_one_for(deadline - now);
      // The io_context stops when it has no work left, for example after the upgrade handshake
      // completes and before the read loop starts. restart lets later async operations run. Once
      // the connection is closed no read is pending, so the loop returns instead of spinning until
      // the deadline.
      if (io.stopped()) {
        if (done()) return true;
        io.restart();
        if (closed) return done();
      }
    }
    return true;
  }

  void read() {
    // Each completion re-arms the read, so exactly one read is pending until an error ends the
    // loop.
    ws.async_read(buffer, [this](const beast::error_code& error, std::size_t) {
      if (error) {
        closed = true;
        return;
      }
      (void)splitter.feed(beast::buffers_to_string(buffer.data()));
      // Emptying the buffer keeps the next frame from being appended to bytes that were already
      // fed.
      buffer.consume(buffer.size());
      while (auto record = splitter.next()) records.push_back(std::move(*record));
      read();
    });
  }
};

HubClient::HubClient() : impl_(std::make_unique<Impl>()) {}

HubClient::~HubClient() {
  beast::error_code ignored;
  // Closes the raw socket directly, with no WebSocket close handshake.
  beast::get_lowest_layer(impl_->ws).socket().close(ignored);
}

int HubClient::connect(std::uint16_t port, std::string_view target, const Headers& headers) {
  auto& ws = impl_->ws;
  beast::error_code error;
  // Blocking connect to IPv4 loopback only; if it fails, connect returns 0 before any upgrade is
  // attempted.
  beast::get_lowest_layer(ws).socket().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
  if (error) return 0;
  // The lambda copies the headers, so they are still valid when the upgrade request is written
  // during the pump below.
  ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
    for (const auto& [name, value] : headers) request.set(name, value);
  }));
  websocket::response_type response;
  bool done = false;
  ws.async_handshake(response, "127.0.0.1:" + std::to_string(port), std::string(target),
                     [&](const beast::error_code& handshake_error) {
                       error = handshake_error;
                       done = true;
                     });
  // A handshake that does not finish within 10 seconds counts as no answer and returns 0.
  if (!impl_->pump([&] { return done; }, std::chrono::seconds(10))) return 0;
  if (error) {
    impl_->refusal = response.body();
    // A failed handshake that nonetheless shows status 101 returns 0; otherwise the refusal status
    // is returned, for example 401, with its body kept in refusal.
    return response.result_int() == 101 ? 0 : static_cast<int>(response.result_int());
  }
  impl_->open = true;
  // The read loop starts only after a successful upgrade, so no records are queued before that.
  impl_->read();
  return 101;
}

const std::string& HubClient::refusal_body() const { return impl_->refusal; }

void HubClient::send(std::string_view text) {
  // The shared pointer captured by the handler keeps the bytes alive until the write finishes,
  // even if send returns earlier on timeout.
  auto message = std::make_shared<std::string>(text);
  bool done = false;
  impl_->ws.text(true);
  impl_->ws.async_write(asio::buffer(*message), [&done, message](const beast::error_code&, std::size_t) { done = true; });
  impl_->pump([&] { return done; }, std::chrono::seconds(5));
}

bool HubClient::handshake() {
  // The JSON protocol handshake ends with the record separator, and the server's answer must be
  // exactly the record "{}".
  send(std::string(R"({"protocol":"json","version":1})") + hub::kRecordSeparator);
  const auto answer = next_record();
  return answer && *answer == "{}";
}

std::optional<std::string> HubClient::next_record(std::chrono::milliseconds timeout) {
  auto& records = impl_->records;
  // Records already queued are still returned after the connection closes; nullopt comes only on
  // timeout, or when the connection is closed and the queue is empty.
  if (!impl_->pump([&] { return !records.empty() || impl_->closed; }, timeout) || records.empty()) {
    return std::nullopt;
  }
  std::string record = std::move(records.front());
  records.pop_front();
  return record;
}

std::optional<nlohmann::json> HubClient::next_message(std::chrono::milliseconds timeout) {
  // One deadline covers all skipped pings: with a 5 s timeout and a ping arriving at 2 s, the next
  // record has 3 s left.
  const auto deadline = steady::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
    if (left.count() <= 0) return std::nullopt;
    auto record = next_record(left);
    if (!record) return std::nullopt;
    // A record that is not valid JSON comes back as a discarded value, not as nullopt.
    auto message = nlohmann::json::parse(*record, nullptr, /*allow_exceptions=*/false);
    if (message.is_object() && message.value("type", 0) == 6) continue;
    return message;
  }
}

bool HubClient::wait_closed(std::chrono::milliseconds timeout) {
  return impl_->pump([&] { return impl_->closed; }, timeout);
}

bool HubClient::closed() const { return impl_->closed; }

std::unique_ptr<HubClient> connect_hub(std::uint16_t port, std::string_view token) {
  auto client = std::make_unique<HubClient>();
  // Percent-encoding keeps characters such as "+", "/" and "=" in the token intact inside the
  // query string.
  const int status = client->connect(port, "/realtime/hub?access_token=" + percent_encode(token));
  EXPECT_EQ(status, 101) << client->refusal_body();
  // The && short-circuits, so the handshake is attempted only after a 101. The client is returned
  // either way, and the test goes on with a recorded failure.
  EXPECT_TRUE(status == 101 && client->handshake()) << "the hub did not answer the handshake";
  return client;
}

}  // namespace talvo::testing
