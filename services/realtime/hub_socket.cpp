// One hub connection over Beast's WebSocket stream (the only Beast code of the hub).
#include <deque>
#include <memory>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "core/http.hpp"
#include "net/asio_detail.hpp"
#include "realtime/hub_protocol.hpp"
#include "realtime/hub_state.hpp"

namespace talvo {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using error_code = boost::system::error_code;
using steady = std::chrono::steady_clock;

// Beast refuses a malformed handshake (no key, another protocol version) in plain text; every
// refusal of the services is JSON.
void json_refusal(websocket::response_type& answer) {
  // Beast runs this decorator on the handshake answer it builds. An accepted upgrade (101) leaves
  // untouched, and only a refusal is rewritten as a JSON error.
  if (answer.result() == beast::http::status::switching_protocols) return;
  // Status 426 becomes "upgrade-required" and any other refusal becomes "invalid-request". Beast's
  // own plain-text body goes into the message.
  const int status = static_cast<int>(answer.result_int());
  const Response refusal = Response::error(status, status == 426 ? "upgrade-required" : "invalid-request",
                                           "The WebSocket handshake is malformed: " + answer.body() + ".");
  answer.set(beast::http::field::server, "talvo-services");
  answer.set(beast::http::field::content_type, refusal.content_type);
  answer.body() = refusal.body;
  // Recomputes Content-Length for the replaced JSON body, which differs in size from Beast's text.
  answer.prepare_payload();
}

// Each async handler captures shared_from_this, so the socket lives while a read, write, close or
// timer wait is pending. The registry gets only weak_from_this and so never keeps it alive.
class HubSocket final : public hub::Peer, public std::enable_shared_from_this<HubSocket> {
 public:
  HubSocket(std::shared_ptr<Hub::State> state, std::string user_id, net::detail::UpgradedConnection&& connection)
      : state_(std::move(state)),
        user_id_(std::move(user_id)),
        ws_(std::move(connection.socket)),
        upgrade_(std::move(connection.request)),
        timer_(ws_.get_executor()) {}

  // Needs an owning shared_ptr, which attach provides. The options are set before async_accept so
  // the JSON decorator and the 64 KiB per-message cap apply from the handshake answer on.
  void start() {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(json_refusal));
    ws_.read_message_max(64 * 1024);
    ws_.async_accept(upgrade_, [self = shared_from_this()](const error_code& error) { self->on_accept(error); });
  }

  // Once closing_ or closed_ is set, frames from the hub are dropped, so nothing is queued behind
  // the close.
  void send(std::shared_ptr<const std::string> frame) override {
    if (closing_ || closed_) return;
    enqueue(std::move(frame));
  }

  // closing_ is set after queuing, so flush sends this frame first and then the WebSocket close
  // once the queue is empty.
  void close(std::shared_ptr<const std::string> frame) override {
    if (closing_ || closed_) return;
    enqueue(std::move(frame));
    closing_ = true;
    flush();
  }

 private:
  // A failed accept registers nothing, and the socket is freed when this handler returns. The
  // connection is added to the registry unready, so publishes skip it until the handshake marks it
  // ready.
  void on_accept(const error_code& error) {
    if (error) return;
    id_ = state_->registry.add(user_id_, weak_from_this());
    registered_ = true;
    // While the hub is shutting down, the client gets an immediate close that allows reconnecting.
    if (state_->shut_down) return close(std::make_shared<const std::string>(hub::close({}, true)));
    last_received_ = steady::now();
    arm_timer(state_->options.handshake_timeout);
    read();
  }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](const error_code& error, std::size_t) { self->on_read(error); });
  }

  // Any read error ends the connection through finish. Each whole message goes to the splitter,
  // and the buffer is emptied so it does not grow. Records after a close or failure are not
  // handled, but reading goes on until the peer's answer to the close ends it.
  void on_read(const error_code& error) {
    if (error) return finish();
    last_received_ = steady::now();
    const bool fits = splitter_.feed(beast::buffers_to_string(buffer_.data()));
    buffer_.consume(buffer_.size());
    if (!fits) return fail("Connection closed with an error. The message is too large.");
    while (!closing_) {
      auto record = splitter_.next();
      if (!record) break;
      handle(*record);
    }
    read();
  }

  // Until the handshake is accepted, every record is treated as a handshake.
  void handle(const std::string& record) {
    if (!handshaken_) {
      if (auto problem = hub::check_handshake(record)) {
        // An unacceptable handshake gets its error answer and then a WebSocket close, with no hub
        // close frame.
        enqueue(std::make_shared<const std::string>(hub::handshake_error(*problem)));
        closing_ = true;
        return flush();
      }
      handshaken_ = true;
      // Ready before the answer goes out, so an event published after the client saw `{}`
      // reaches it.
      state_->registry.mark_ready(id_);
      enqueue(std::make_shared<const std::string>(hub::handshake_ok()));
      // Re-arming cancels the handshake deadline, whose handler sees an error and returns, and
      // starts the ping cycle.
      arm_timer(state_->options.ping_interval);
      return;
    }
    const hub::ClientMessage message = hub::parse_client_message(record);
    switch (message.kind) {
      // A client ping needs no answer; its arrival already refreshed last_received_ in on_read.
      case hub::MessageKind::Ping:
      case hub::MessageKind::Other:
        return;
      case hub::MessageKind::Close:
        closing_ = true;
        return flush();
      case hub::MessageKind::Invocation:
        // An invocation without an id is non-blocking and gets no answer.
        if (!message.invocation_id.empty()) {
          enqueue(std::make_shared<const std::string>(hub::completion_error(
              message.invocation_id, "Failed to invoke '" + message.target + "': this hub has no methods.")));
        }
        return;
      case hub::MessageKind::Malformed:
        return fail("Connection closed with an error. The message is not a hub protocol message.");
    }
  }

  void fail(const std::string& error) {
    close(std::make_shared<const std::string>(hub::close(error, /*allow_reconnect=*/false)));
  }

  // During the handshake the timer is its deadline; afterwards it is the ping interval, which
  // also checks that the client is still talking.
  void arm_timer(std::chrono::milliseconds delay) {
    // expires_after cancels any outstanding wait, so only one chain of timer waits runs at a time.
    timer_.expires_after(delay);
    timer_.async_wait([self = shared_from_this()](const error_code& error) {
      if (error || self->closed_ || self->closing_) return;
      // The handshake deadline passed without a valid handshake: close without any hub message.
      if (!self->handshaken_) {
        self->closing_ = true;
        return self->flush();
      }
      // For example, with a 50 ms interval and a 400 ms timeout, a client silent after its
      // handshake is dropped at roughly the ninth tick, the first one more than 400 ms after its
      // last message.
      if (steady::now() - self->last_received_ > self->state_->options.client_timeout) {
        return self->fail("Server timeout elapsed without receiving a message from the client.");
      }
      self->enqueue(std::make_shared<const std::string>(hub::ping()));
      self->arm_timer(self->state_->options.ping_interval);
    });
  }

  void enqueue(std::shared_ptr<const std::string> frame) {
    // queued_bytes_ counts bytes queued but not yet handed to a write.
    queued_bytes_ += frame->size();
    queue_.push_back(std::move(frame));
    // Going over the limit closes the TCP socket at once, with no close frame. The pending read
    // then fails, and finish removes the connection from the registry.
    if (queued_bytes_ > state_->options.max_queued_bytes) {
      // Too slow to keep up: drop the connection rather than buffer without bound.
      closed_ = true;
      queue_.clear();
      beast::get_lowest_layer(ws_).close();
      return;
    }
    flush();
  }

  // Frames queued while a write is out go together in the next message (the client splits
  // records on the separator).
  void flush() {
    // At most one async_write is outstanding at a time. Its completion calls flush again, which
    // sends what was queued meanwhile, or the close.
    if (writing_ || closed_) return;
    if (queue_.empty()) {
      // close_sent_ keeps a second close from being started. The TCP socket is closed after the
      // close handshake, whatever its result.
      if (closing_ && !close_sent_) {
        close_sent_ = true;
        ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](const error_code&) {
          beast::get_lowest_layer(self->ws_).close();
        });
      }
      return;
    }
    // outgoing_ is a member because the write's buffer must outlive this call.
    outgoing_.clear();
    for (const auto& frame : queue_) outgoing_ += *frame;
    // This subtracts exactly the bytes just concatenated, so the counter keeps only bytes that
    // arrive later.
    queued_bytes_ -= outgoing_.size();
    queue_.clear();
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(outgoing_), [self = shared_from_this()](const error_code& error, std::size_t) {
      self->writing_ = false;
      if (error) {
        self->closed_ = true;
        return beast::get_lowest_layer(self->ws_).close();
      }
      self->flush();
    });
  }

  // The read side has ended: the connection is gone.
  void finish() {
    // The timer is cancelled so no ping or timeout runs for a gone connection. The object is freed
    // once its last pending handler returns.
    closed_ = true;
    queue_.clear();
    timer_.cancel();
    if (registered_) state_->registry.remove(id_);
    registered_ = false;
  }

  std::shared_ptr<Hub::State> state_;
  std::string user_id_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::http::request<beast::http::string_body> upgrade_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  hub::RecordSplitter splitter_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queued_bytes_ = 0;
  std::string outgoing_;
  hub::ConnectionRegistry::Id id_ = 0;
  steady::time_point last_received_;
  bool registered_ = false;
  bool handshaken_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool close_sent_ = false;
  bool closed_ = false;
};

}  // namespace

// The new socket is owned only by its pending handlers from start on, so attach keeps no
// reference.
void Hub::attach(net::Admission admission, net::detail::UpgradedConnection&& connection) {
  std::make_shared<HubSocket>(state_, std::move(admission.user_id), std::move(connection))->start();
}

}  // namespace talvo
