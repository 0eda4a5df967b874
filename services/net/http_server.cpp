#include "net/http_server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "core/unique_fd.hpp"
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

// Asio opens sockets without close-on-exec; a child process must not inherit the listener.
void keep_from_children(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The body of a file answer: read a slice at a time as the socket takes it, never whole.
struct FilePartBody {
  static constexpr std::size_t kSlice = 64 * 1024;

  struct value_type {
    UniqueFd fd;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };

  static std::uint64_t size(const value_type& body) { return body.length; }

  class writer {
   public:
    using const_buffers_type = asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(error_code& error) { error = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(error_code& error) {
      error = {};
      const std::uint64_t left = body_.length - sent_;
      if (left == 0) return boost::none;
      if (!slice_) slice_ = std::make_unique<char[]>(kSlice);
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kSlice));
      ssize_t got = 0;
      do {
        got = ::pread(body_.fd.get(), slice_.get(), want, static_cast<off_t>(body_.offset + sent_));
      } while (got < 0 && errno == EINTR);
      if (got <= 0) {
        // The file shrank or cannot be read: the answer cannot be finished, the connection closes.
        error = got < 0 ? error_code(errno, boost::system::system_category())
                        : make_error_code(boost::system::errc::io_error);
        return boost::none;
      }
      sent_ += static_cast<std::uint64_t>(got);
      return std::make_pair(const_buffers_type(slice_.get(), static_cast<std::size_t>(got)), sent_ < body_.length);
    }

   private:
    value_type& body_;
    std::uint64_t sent_ = 0;
    std::unique_ptr<char[]> slice_;
  };
};

// The file part a Response names, opened; nullopt when it is gone or shorter than the part.
std::optional<FilePartBody::value_type> open_file_part(const FileBody& part) {
  UniqueFd fd(::open(part.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (part.offset > size || part.length > size - part.offset) return std::nullopt;
  return FilePartBody::value_type{std::move(fd), part.offset, part.length};
}

// The file a streamed request body went to; whatever the handler left there goes with the request.
class BodyFile {
 public:
  explicit BodyFile(std::filesystem::path path) : path_(std::move(path)) {}
  BodyFile(const BodyFile&) = delete;
  BodyFile& operator=(const BodyFile&) = delete;
  ~BodyFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A request the parser refused (as opposed to a connection that went away or timed out).
bool is_malformed(const error_code& error) {
  return error.category() == http::make_error_code(http::error::bad_target).category() &&
         error != http::error::end_of_stream && error != http::error::partial_message;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  static constexpr std::size_t kReadBuffer = 64 * 1024;

  Session(Socket socket, std::shared_ptr<HttpServer::State> state)
      : socket_(std::move(socket)), state_(std::move(state)) {
    // Beast reads at most what the buffer can take: a small one turns a chunk upload into
    // hundreds of small reads, each with its own parser round.
    buffer_.reserve(kReadBuffer);
  }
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
    file_parser_.reset();
    body_file_.reset();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_->options.header_limit));
    // The route's own limit is applied once the path is known.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    request_ = Request{};
    route_ = Router::Match{};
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

    route_ = state_->router.find(request_.method, request_.path);
    const std::size_t limit = route_.body_limit();
    if (parser_->content_length() || parser_->chunked()) {
      if (const auto length = parser_->content_length(); length && *length > limit) return too_large();
      parser_->body_limit(limit);
    }
    if (const BodyFileMaker* maker = route_.body_file_maker()) {
      // Nobody gets to fill the disk without a valid token: refused before the body is read.
      if (auto refusal = state_->router.refuse_caller(route_, request_)) {
        return write(std::move(*refusal), /*keep_alive=*/false, /*cors=*/true);
      }
      if (!stream_body_to_file(*maker, limit)) {
        return fail(500, "internal-error", "The request body cannot be stored.");
      }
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

  // Switches to a parser that writes the body to a fresh file as it arrives.
  bool stream_body_to_file(const BodyFileMaker& maker, std::size_t limit) {
    std::filesystem::path path;
    try {
      path = maker();
    } catch (const std::exception& error) {
      std::cerr << "no place for the body of " << request_.method << ' ' << request_.path << ": " << error.what()
                << '\n';
      return false;
    }
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      std::cerr << "cannot create " << path.string() << ": " << std::strerror(errno) << '\n';
      return false;
    }
    body_file_.emplace(path);
    file_parser_.emplace(std::move(*parser_));
    parser_.reset();
    file_parser_->body_limit(limit);
    beast::file_posix file;
    file.native_handle(fd.release());
    error_code error;
    file_parser_->get().body().reset(std::move(file), error);
    return !error;
  }

  void read_body() {
    if (file_parser_) return read_body_to_file();
    if (parser_->is_done()) return on_body({});  // no body
    deadline_ = steady::now() + state_->options.transfer_timeout;
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](const error_code& error, std::size_t) {
      self->on_body(error);
    });
  }

  // A large body arrives over many reads; the time-out applies to each step rather than the whole.
  void read_body_to_file() {
    if (file_parser_->is_done()) return on_body({});
    deadline_ = steady::now() + state_->options.transfer_timeout;
    http::async_read_some(socket_, buffer_, *file_parser_,
                          [self = shared_from_this()](const error_code& error, std::size_t) {
                            if (error) return self->on_body(error);
                            self->read_body_to_file();
                          });
  }

  void on_body(const error_code& error) {
    if (error) body_file_.reset();
    if (error == http::error::body_limit) return too_large();
    if (error) {
      if (is_malformed(error)) return fail(400, "invalid-request", "The request body is malformed.");
      return close();
    }
    bool keep_alive = false;
    if (file_parser_) {
      keep_alive = file_parser_->get().keep_alive();
      file_parser_->get().body().close();
      request_.body_file = body_file_->path();
    } else {
      keep_alive = parser_->get().keep_alive();
      request_.body = std::move(parser_->get().body());
    }
    const std::string origin(request_.header("origin"));
    if (request_.method == "OPTIONS") return write(preflight_response(origin), keep_alive, /*cors=*/false);
    // The answer may wait for work off the I/O thread: the connection is busy, not overdue, meanwhile.
    deadline_ = steady::time_point::max();
    state_->router.dispatch(request_, std::move(route_), [self = shared_from_this(), keep_alive](Response answer) {
      self->body_file_.reset();
      self->write(std::move(answer), keep_alive, /*cors=*/true);
    });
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
    fail(413, "payload-too-large",
         "The request body exceeds the limit of " + std::to_string(route_.body_limit()) + " bytes for this endpoint.");
  }

  // An answer after which the connection cannot be reused (the rest of the request is unread).
  void fail(int status, std::string_view code, std::string_view message) {
    write(Response::error(status, code, message), /*keep_alive=*/false, /*cors=*/true);
  }

  void write(Response response, bool keep_alive, bool cors) {
    std::optional<FilePartBody::value_type> file;
    if (response.file) {
      file = open_file_part(*response.file);
      if (!file) return write(Response::error(404, "not-found", "These contents no longer exist."), keep_alive, cors);
    }
    if (file && !head_) {
      auto answer = std::make_shared<FileAnswer>();
      fill_head(answer->message, response, keep_alive, cors);
      answer->message.body() = std::move(*file);
      answer->message.prepare_payload();
      return write_file_answer(std::move(answer));
    }
    auto answer = std::make_shared<http::response<http::string_body>>();
    fill_head(*answer, response, keep_alive, cors);
    answer->body() = std::move(response.body);
    // A 204 carries no Content-Length (prepare_payload would add "0").
    if (response.status != 204 && response.status != 304 && response.status >= 200) answer->prepare_payload();
    if (file) answer->content_length(file->length);  // HEAD of a file answer
    if (head_) answer->body().clear();
    deadline_ = steady::now() + state_->options.transfer_timeout;
    http::async_write(socket_, *answer, [self = shared_from_this(), answer](const error_code& error, std::size_t) {
      self->after_answer(error, answer->keep_alive());
    });
  }

  template <class Body>
  void fill_head(http::response<Body>& head, const Response& response, bool keep_alive, bool cors) {
    head.result(static_cast<unsigned>(response.status));
    head.version(version_);
    head.set(http::field::server, "talvo-services");
    if (!response.content_type.empty()) head.set(http::field::content_type, response.content_type);
    for (const auto& [name, value] : response.headers) head.insert(name, value);
    if (cors) {
      for (const auto& [name, value] : cors_headers(request_.header("origin"))) head.insert(name, value);
    }
    head.keep_alive(keep_alive && !closing_ && !state_->stopping);
  }

  struct FileAnswer {
    http::response<FilePartBody> message;
    http::response_serializer<FilePartBody> serializer{message};
  };

  // One slice after another, so that the time-out applies to each step of a large answer.
  void write_file_answer(std::shared_ptr<FileAnswer> answer) {
    deadline_ = steady::now() + state_->options.transfer_timeout;
    http::async_write_some(socket_, answer->serializer,
                           [self = shared_from_this(), answer](const error_code& error, std::size_t) {
                             if (error || answer->serializer.is_done()) {
                               return self->after_answer(error, answer->message.keep_alive());
                             }
                             self->write_file_answer(answer);
                           });
  }

  void after_answer(const error_code& error, bool keep_alive) {
    // A stop that came while this answer was being written closes the connection now.
    if (error || !keep_alive || closing_) {
      error_code ignored;
      socket_.shutdown(tcp::socket::shutdown_send, ignored);
      return close();
    }
    read_header();
  }

  void close() {
    error_code ignored;
    socket_.close(ignored);
  }

  Socket socket_;
  beast::flat_buffer buffer_;
  std::shared_ptr<HttpServer::State> state_;
  std::optional<http::request_parser<http::string_body>> parser_;
  // Replaces parser_ once the headers name a streamed-body route.
  std::optional<http::request_parser<http::file_body>> file_parser_;
  std::optional<BodyFile> body_file_;
  Request request_;
  Router::Match route_;
  unsigned version_ = 11;
  steady::time_point deadline_ = steady::time_point::max();
  bool head_ = false;
  bool busy_ = false;
  bool closing_ = false;
};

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
