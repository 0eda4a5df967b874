#include "net/http_server.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "net/asio_detail.hpp"
#include "net/cors.hpp"
#include "net/request_target.hpp"

namespace talvo::net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using steady = std::chrono::steady_clock;
// A concrete executor type: the type-erased default costs measurably per operation.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;

namespace {
class Session;
}

struct HttpServer::State {
  State(asio::io_context& io, const Router& router_, ServerOptions options_)
      : router(router_), options(options_), acceptor(io.get_executor()), retry_timer(io), sweep_timer(io) {}

  const Router& router;
  ServerOptions options;
  Acceptor acceptor;
  asio::steady_timer retry_timer;
  // Time-outs are checked by one periodic sweep rather than a timer per read and write.
  asio::steady_timer sweep_timer;
  std::map<std::string, UpgradeHandler*> upgrades;
  std::map<const Session*, std::weak_ptr<Session>> sessions;
  std::uint16_t port = 0;
  bool stopping = false;
};

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A request the parser refused (as opposed to a connection that went away or timed out).
bool is_malformed(const error_code& error) {
  return error.category() == http::make_error_code(http::error::bad_target).category() &&
         error != http::error::end_of_stream && error != http::error::partial_message;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Socket socket, std::shared_ptr<HttpServer::State> state)
      : socket_(std::move(socket)), state_(std::move(state)) {}
  ~Session() { state_->sessions.erase(this); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start() {
    state_->sessions.emplace(this, weak_from_this());
    read_header();
  }

  // Server stop: an idle connection closes now, a busy one after its answer.
  void close_when_idle() {
    closing_ = true;
    if (!busy_) close();
  }

  // Called by the sweep: a connection past its deadline is closed (its pending operation fails).
  void close_if_overdue(steady::time_point now) {
    if (now > deadline_) close();
  }

 private:
  void read_header() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_->options.header_limit));
    // The route's own limit is applied once the path is known.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    request_ = Request{};
    head_ = false;
    busy_ = false;
    deadline_ = steady::now() + state_->options.idle_timeout;
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](const error_code& error, std::size_t) {
                              self->on_header(error);
                            });
  }

  void on_header(const error_code& error) {
    busy_ = true;
    if (error == http::error::header_limit) {
      return fail(431, "headers-too-large", "The request headers are too large.");
    }
    if (error) {
      if (is_malformed(error)) return fail(400, "invalid-request", "The request is not valid HTTP/1.1.");
      return close();
    }
    const auto& message = parser_->get();
    auto target = parse_target(message.target());
    if (!target.target) return fail(400, "invalid-request", target.error);
    request_.method = std::string(message.method_string());
    request_.path = std::move(target.target->path);
    request_.query = std::move(target.target->query);
    for (const auto& field : message) {
      request_.headers.emplace_back(lower(field.name_string()), std::string(field.value()));
    }
    version_ = message.version();
    if (request_.method == "HEAD") {
      head_ = true;
      request_.method = "GET";
    }

    if (beast::websocket::is_upgrade(message)) return upgrade();

    if (parser_->content_length() || parser_->chunked()) {
      const std::size_t limit = state_->router.body_limit(request_.method, request_.path);
      if (const auto length = parser_->content_length(); length && *length > limit) return too_large();
      parser_->body_limit(limit);
    }

    if (lower(message[http::field::expect]) == "100-continue") {
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
      deadline_ = steady::now() + state_->options.transfer_timeout;
      return http::async_write(socket_, *interim,
                               [self = shared_from_this(), interim](const error_code& write_error, std::size_t) {
                                 if (write_error) return self->close();
                                 self->read_body();
                               });
    }
    read_body();
  }

  void read_body() {
    if (parser_->is_done()) return on_body({});  // no body
    deadline_ = steady::now() + state_->options.transfer_timeout;
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](const error_code& error, std::size_t) {
      self->on_body(error);
    });
  }

  void on_body(const error_code& error) {
    if (error == http::error::body_limit) return too_large();
    if (error) {
      if (is_malformed(error)) return fail(400, "invalid-request", "The request body is malformed.");
      return close();
    }
    const bool keep_alive = parser_->get().keep_alive();
    request_.body = std::move(parser_->get().body());
    const std::string origin(request_.header("origin"));
    if (request_.method == "OPTIONS") return write(preflight_response(origin), keep_alive, /*cors=*/false);
    write(state_->router.dispatch(request_), keep_alive, /*cors=*/true);
  }

  void upgrade() {
    const auto handler = state_->upgrades.find(request_.path);
    if (handler == state_->upgrades.end() || request_.method != "GET") {
      return fail(404, "not-found", "No such endpoint.");
    }
    // Browsers do not apply CORS to WebSocket upgrades, so the origin is checked here; clients
    // outside a browser (Node) send none.
    const std::string_view origin = request_.header("origin");
    if (!origin.empty() && !is_allowed_origin(origin)) {
      return fail(403, "forbidden", "This origin may not open a hub connection.");
    }
    auto verdict = handler->second->admit(request_);
    if (auto* refusal = std::get_if<Response>(&verdict)) return write(std::move(*refusal), false, true);
    deadline_ = steady::time_point::max();
    error_code error;
    const auto native = socket_.release(error);
    if (error) return close();
    handler->second->attach(std::get<Admission>(std::move(verdict)),
                            detail::UpgradedConnection{tcp::socket(socket_.get_executor(), tcp::v4(), native),
                                                       parser_->release()});
  }

  void too_large() {
    const std::size_t limit = state_->router.body_limit(request_.method, request_.path);
    fail(413, "payload-too-large",
         "The request body exceeds the limit of " + std::to_string(limit) + " bytes for this endpoint.");
  }

  // An answer after which the connection cannot be reused (the rest of the request is unread).
  void fail(int status, std::string_view code, std::string_view message) {
    write(Response::error(status, code, message), /*keep_alive=*/false, /*cors=*/true);
  }

  void write(Response response, bool keep_alive, bool cors) {
    auto answer = std::make_shared<http::response<http::string_body>>();
    answer->result(static_cast<unsigned>(response.status));
    answer->version(version_);
    answer->set(http::field::server, "talvo-services");
    if (!response.content_type.empty()) answer->set(http::field::content_type, response.content_type);
    for (const auto& [name, value] : response.headers) answer->insert(name, value);
    if (cors) {
      for (const auto& [name, value] : cors_headers(request_.header("origin"))) answer->insert(name, value);
    }
    answer->keep_alive(keep_alive && !closing_ && !state_->stopping);
    answer->body() = std::move(response.body);
    // A 204 carries no Content-Length (prepare_payload would add "0").
    if (response.status != 204 && response.status != 304 && response.status >= 200) answer->prepare_payload();
    if (head_) answer->body().clear();
    deadline_ = steady::now() + state_->options.transfer_timeout;
    http::async_write(socket_, *answer, [self = shared_from_this(), answer](const error_code& error, std::size_t) {
      // A stop that came while this answer was being written closes the connection now.
      if (error || !answer->keep_alive() || self->closing_) {
        error_code ignored;
        self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
        return self->close();
      }
      self->read_header();
    });
  }

  void close() {
    error_code ignored;
    socket_.close(ignored);
  }

  Socket socket_;
  beast::flat_buffer buffer_;
  std::shared_ptr<HttpServer::State> state_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Request request_;
  unsigned version_ = 11;
  steady::time_point deadline_ = steady::time_point::max();
  bool head_ = false;
  bool busy_ = false;
  bool closing_ = false;
};

// Asio opens sockets without close-on-exec; a child process must not inherit the listener.
void keep_from_children(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

void accept_next(const std::shared_ptr<HttpServer::State>& state) {
  state->acceptor.async_accept([state](const error_code& error, Socket socket) {
    if (!state->acceptor.is_open() || error == asio::error::operation_aborted) return;
    if (error) {
      // Out of descriptors and the like: try again shortly instead of spinning.
      state->retry_timer.expires_after(std::chrono::milliseconds(50));
      state->retry_timer.async_wait([state](const error_code& wait_error) {
        if (!wait_error) accept_next(state);
      });
      return;
    }
    error_code ignored;
    keep_from_children(socket.native_handle());
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Session>(std::move(socket), state)->start();
    accept_next(state);
  });
}

void sweep_every_second(const std::shared_ptr<HttpServer::State>& state) {
  state->sweep_timer.expires_after(std::chrono::seconds(1));
  state->sweep_timer.async_wait([state](const error_code& error) {
    if (error || state->stopping) return;
    const auto now = steady::now();
    std::vector<std::shared_ptr<Session>> live;
    for (auto& [key, weak] : state->sessions) {
      if (auto session = weak.lock()) live.push_back(std::move(session));
    }
    for (auto& session : live) session->close_if_overdue(now);
    sweep_every_second(state);
  });
}

}  // namespace

HttpServer::HttpServer(EventLoop& loop, const Router& router, ServerOptions options)
    : state_(std::make_shared<State>(io_context(loop), router, options)) {
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), options.port);
  error_code error;
  auto& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), error);
  if (!error) keep_from_children(acceptor.native_handle());
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " + error.message());
  }
  state_->port = acceptor.local_endpoint().port();
}

HttpServer::~HttpServer() {
  error_code ignored;
  state_->acceptor.close(ignored);
  state_->retry_timer.cancel();
  state_->sweep_timer.cancel();
}

std::uint16_t HttpServer::port() const { return state_->port; }

void HttpServer::add_upgrade(std::string path, UpgradeHandler& handler) {
  state_->upgrades[std::move(path)] = &handler;
}

void HttpServer::start() {
  accept_next(state_);
  sweep_every_second(state_);
}

void HttpServer::stop() {
  state_->stopping = true;
  error_code ignored;
  state_->acceptor.close(ignored);
  state_->retry_timer.cancel();
  state_->sweep_timer.cancel();
  std::vector<std::shared_ptr<Session>> live;
  for (auto& [key, weak] : state_->sessions) {
    if (auto session = weak.lock()) live.push_back(std::move(session));
  }
  for (auto& session : live) session->close_when_idle();
}

}  // namespace talvo::net
