#pragma once
// Route table shared by every service module: plain functions from a request context to a
// response, with authentication and error mapping done once here.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/http.hpp"
#include "core/scheduler.hpp"
#include "core/worker_pool.hpp"

namespace talvo {

// Who may call a route.
enum class Access {
  Public,      // no token (token grants, code requests, published versions, signed content)
  User,        // a session token of an existing account
  SignupGrant  // a sign-up SMS grant or a session token; the handler tells them apart
};

// The caller behind a bearer token.
struct Principal {
  std::string user_id;        // empty for a sign-up grant
  std::string mobile_number;  // the verified number
  bool signup_only = false;
};

// Resolves bearer tokens; implemented by the authentication module.
class TokenVerifier {
 public:
  virtual ~TokenVerifier() = default;
  [[nodiscard]] virtual std::optional<Principal> verify(std::string_view bearer_token) const = 0;
};

class RequestContext {
 public:
  RequestContext(const Request& request, std::map<std::string, std::string> params,
                 std::optional<Principal> principal);
  // With the body parsed already (off the I/O thread): its JSON, or the failure parsing it gave.
  RequestContext(const Request& request, std::map<std::string, std::string> params,
                 std::optional<Principal> principal, Outcome<nlohmann::json> parsed_body);

  [[nodiscard]] const Request& request() const { return request_; }
  // A `{name}` segment of the route pattern (percent-decoded).
  [[nodiscard]] const std::string& param(const std::string& name) const;
  // The signed-in caller; only meaningful on User and SignupGrant routes.
  [[nodiscard]] const Principal& principal() const;
  [[nodiscard]] const std::string& user_id() const { return principal().user_id; }

  // The body as JSON of any type; malformed JSON, or JSON nested deeper than kMaxJsonDepth,
  // answers 400 invalid-request.
  [[nodiscard]] const nlohmann::json& body_json() const;
  // The body as a JSON object; another JSON type answers 400 invalid-request too.
  [[nodiscard]] const nlohmann::json& json() const;
  // The parsed body, handed over (so that it can be freed elsewhere); nullopt when none was parsed.
  [[nodiscard]] std::optional<nlohmann::json> take_body();
  // A query parameter, when present.
  [[nodiscard]] std::optional<std::string> query(const std::string& name) const;

 private:
  const Request& request_;
  std::map<std::string, std::string> params_;
  std::optional<Principal> principal_;
  mutable std::optional<nlohmann::json> body_;
  std::exception_ptr body_error_;
};

using Handler = std::function<Response(RequestContext&)>;

// How an asynchronous handler answers: once, on the I/O thread, possibly long after the handler
// returned (the request stays alive until then; the RequestContext does not). Copies share one
// answer: only the first call counts.
class Reply {
 public:
  Reply(std::function<void(Response)> send, std::string what);

  void operator()(Response response) const;
  // Answers what `step` returns, or the failure it throws, mapped as for synchronous handlers.
  void operator()(const std::function<Response()>& step) const;

 private:
  struct State {
    std::function<void(Response)> send;
    std::string what;  // "METHOD /path", for the log of internal errors
  };
  std::shared_ptr<State> state_;
};

// A handler whose answer waits for work off the I/O thread (see core/worker_pool.hpp).
using AsyncHandler = std::function<void(RequestContext&, Reply)>;

// The answer to the exception being handled: its ApiError, 400 for JSON type errors, 500 (logged
// with `what`) for anything else. Call inside a catch block.
[[nodiscard]] Response answer_for_current_exception(std::string_view what);

inline constexpr std::size_t kDefaultBodyLimit = 1 << 20;  // JSON bodies
// From this size on, a body is parsed off the I/O thread (when the router has workers for it).
inline constexpr std::size_t kOffThreadBodyBytes = 128 << 10;

// A fresh path (that does not exist yet) for the body of one request of a streamed-body route.
// The network layer writes the body there instead of into memory, hands the path to the handler
// as `Request::body_file` and deletes whatever is still at it once the handler has answered.
using BodyFileMaker = std::function<std::filesystem::path()>;

class Router {
 public:
  struct Route {
    std::string method;
    std::vector<std::string> segments;  // literal, or "{name}"
    Access access;
    std::size_t body_limit;
    Handler handler;          // one of the two is set
    AsyncHandler async_handler;
    BodyFileMaker body_file;  // empty: the body is read into memory
  };

  // Adds routes under one path prefix, e.g. router.under("/auth").add(...).
  class Scope {
   public:
    Scope(Router& router, std::string prefix) : router_(router), prefix_(std::move(prefix)) {}
    Scope& add(std::string method, std::string_view pattern, Access access, Handler handler,
               std::size_t body_limit = kDefaultBodyLimit);
    Scope& add_streamed(std::string method, std::string_view pattern, Access access, std::size_t body_limit,
                        BodyFileMaker body_file, AsyncHandler handler);
    Scope& add_async(std::string method, std::string_view pattern, Access access, AsyncHandler handler,
                     std::size_t body_limit = kDefaultBodyLimit);

   private:
    Router& router_;
    std::string prefix_;
  };

  [[nodiscard]] Scope under(std::string prefix) { return Scope(*this, std::move(prefix)); }
  void add(std::string method, std::string_view pattern, Access access, Handler handler,
           std::size_t body_limit = kDefaultBodyLimit);
  // A route whose body is written to a file as it arrives (for bodies too large to hold in memory);
  // its handler answers asynchronously, as what it does with such a body is slow.
  void add_streamed(std::string method, std::string_view pattern, Access access, std::size_t body_limit,
                    BodyFileMaker body_file, AsyncHandler handler);
  void add_async(std::string method, std::string_view pattern, Access access, AsyncHandler handler,
                 std::size_t body_limit = kDefaultBodyLimit);

  // The route of one request, looked up once: the network layer reads the body limit and the
  // streaming from it as soon as the headers are in, then dispatches the request with it. It
  // points into the route table, which is complete before the server starts.
  struct Match {
    const Route* route = nullptr;  // null: no route has this method and path
    bool path_known = false;       // a route has this path (with another method when `route` is null)
    std::map<std::string, std::string> params;

    // The largest body accepted (the network layer answers 413 above it).
    [[nodiscard]] std::size_t body_limit() const { return route ? route->body_limit : kDefaultBodyLimit; }
    // Where the body goes when the route streams it; null otherwise.
    [[nodiscard]] const BodyFileMaker* body_file_maker() const {
      return route && route->body_file ? &route->body_file : nullptr;
    }
  };

  void set_verifier(const TokenVerifier* verifier) { verifier_ = verifier; }
  // Bodies of kOffThreadBodyBytes or more are parsed as JSON on `workers` before their handler runs
  // on `home`, and freed on `workers` after it: one caller's large body never holds up the others'
  // answers. Without workers every body is parsed on the I/O thread when the handler reads it.
  void set_body_parser(Workers& workers, Scheduler& home) {
    parse_workers_ = &workers;
    parse_home_ = &home;
  }

  [[nodiscard]] Match find(std::string_view method, std::string_view path) const;
  // The answer the request's bearer token alone earns (missing, invalid or of the wrong kind), so
  // that a streamed body can be refused before it is read; nullopt when the caller may go on.
  [[nodiscard]] std::optional<Response> refuse_caller(const Match& match, const Request& request) const;

  // Never throws: unknown routes answer 404, a known path with another method 405, failures
  // of handlers their ApiError (or 400 for JSON type errors, 500 for anything else). `send` gets
  // the answer once on the I/O thread: at once for a synchronous route, later for an asynchronous
  // one or a body parsed off the I/O thread. `request` must stay alive until then.
  void dispatch(const Request& request, Match match, std::function<void(Response)> send) const;

 private:
  // Throws ApiError when the route's access is not met.
  [[nodiscard]] std::optional<Principal> authenticate(const Route& route, const Request& request) const;
  [[nodiscard]] bool parses_off_thread(const Request& request) const;
  void run(const Route& route, RequestContext& context, const Reply& reply) const;

  std::vector<Route> routes_;
  const TokenVerifier* verifier_ = nullptr;
  Workers* parse_workers_ = nullptr;
  Scheduler* parse_home_ = nullptr;
};

// Handlers that call member functions of one routes object, which they share:
// `auto route = member_handlers(routes); scope.add(..., route(&Routes::get))`. Takes synchronous
// members (Response(RequestContext&)) and asynchronous ones (void(RequestContext&, Reply)).
template <class Routes>
[[nodiscard]] auto member_handlers(std::shared_ptr<Routes> routes) {
  return [routes = std::move(routes)]<class Result, class... Rest>(Result (Routes::*method)(RequestContext&, Rest...)) {
    return [routes, method](RequestContext& call, Rest... rest) { return ((*routes).*method)(call, std::move(rest)...); };
  };
}

// Splits a path into its segments ("/a/b/" → {"a", "b", ""}); the leading slash is dropped.
std::vector<std::string> split_path(std::string_view path);

}  // namespace talvo
