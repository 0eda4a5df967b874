/*
 * Matches each request to a route by its path segments and method, checks the caller's bearer
 * token against the route's access, builds a RequestContext and runs the route's synchronous or
 * asynchronous handler, turning any exception into a response. Routes are registered first,
 * directly or through a Scope that prepends a prefix; find then returns a Match pointing into
 * routes_, which dispatch consumes. Bodies large enough are parsed as JSON on the parse workers,
 * the handler then runs on the home scheduler, and the parsed tree is handed back to the workers
 * to be freed. Reply wraps the send function so that all its copies answer at most once.
 */
#include "core/router.hpp"

#include <iostream>
#include <utility>

#include "core/json_parse.hpp"

namespace talvo {

RequestContext::RequestContext(const Request& request, std::map<std::string, std::string> params,
                               std::optional<Principal> principal)
    : request_(request), params_(std::move(params)), principal_(std::move(principal)) {}

RequestContext::RequestContext(const Request& request, std::map<std::string, std::string> params,
                               std::optional<Principal> principal, Outcome<nlohmann::json> parsed_body)
    : RequestContext(request, std::move(params), std::move(principal)) {
  // get() yields the parsed JSON or rethrows the parse failure; the failure is stored rather than
  // answered so that body_json rethrows it only if the handler reads the body.
  try {
    body_ = parsed_body.get();
  } catch (...) {
    body_error_ = std::current_exception();
  }
}

const std::string& RequestContext::param(const std::string& name) const {
  // A static empty string keeps the returned reference valid when the name is absent; find never
  // binds a parameter to an empty segment, so empty here means no such parameter.
  static const std::string empty;
  auto it = params_.find(name);
  return it == params_.end() ? empty : it->second;
}

const Principal& RequestContext::principal() const {
  // On a Public route authenticate leaves principal_ empty, so calling this there throws as an
  // unauthenticated request.
  if (!principal_) throw_unauthorized();
  return *principal_;
}

const nlohmann::json& RequestContext::body_json() const {
  // A failure from the off-thread parse takes precedence. Otherwise the body is parsed lazily on
  // first call and cached in the mutable body_. A parse that throws leaves body_ empty, so a later
  // call parses again and throws again.
  if (body_error_) std::rethrow_exception(body_error_);
  if (!body_) body_ = parse_request_json(request_.body);
  return *body_;
}

const nlohmann::json& RequestContext::json() const {
  const nlohmann::json& body = body_json();
  if (!body.is_object()) throw_invalid_request("The request body must be a JSON object.");
  return body;
}

std::optional<nlohmann::json> RequestContext::take_body() { return std::exchange(body_, std::nullopt); }

std::optional<std::string> RequestContext::query(const std::string& name) const {
  auto it = request_.query.find(name);
  if (it == request_.query.end()) return std::nullopt;
  return it->second;
}

// Worked cases: "/" becomes {""}, "" becomes {""}, and "a//b" becomes {"a", "", "b"}. Only one
// leading slash is dropped, so empty segments stay and a trailing slash makes a different path.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      segments.emplace_back(path.substr(start));
      break;
    }
    segments.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return segments;
}

Router::Scope& Router::Scope::add(std::string method, std::string_view pattern, Access access, Handler handler,
                                  std::size_t body_limit) {
  // The prefix and pattern are joined as plain text: "/auth" plus "/code" gives "/auth/code",
  // while a pattern without a leading slash merges with the prefix's last segment. Returning *this
  // lets registrations chain.
  router_.add(std::move(method), prefix_ + std::string(pattern), access, std::move(handler), body_limit);
  return *this;
}

Router::Scope& Router::Scope::add_streamed(std::string method, std::string_view pattern, Access access,
                                           std::size_t body_limit, BodyFileMaker body_file, AsyncHandler handler) {
  router_.add_streamed(std::move(method), prefix_ + std::string(pattern), access, body_limit, std::move(body_file),
                       std::move(handler));
  return *this;
}

Router::Scope& Router::Scope::add_async(std::string method, std::string_view pattern, Access access,
                                       AsyncHandler handler, std::size_t body_limit) {
  router_.add_async(std::move(method), prefix_ + std::string(pattern), access, std::move(handler), body_limit);
  return *this;
}

void Router::add(std::string method, std::string_view pattern, Access access, Handler handler,
                 std::size_t body_limit) {
  // Fields follow Route's order. Here only handler is filled; add_async fills only async_handler;
  // add_streamed fills async_handler and body_file.
  routes_.push_back(Route{std::move(method), split_path(pattern), access, body_limit, std::move(handler), {}, {}});
}

void Router::add_async(std::string method, std::string_view pattern, Access access, AsyncHandler handler,
                       std::size_t body_limit) {
  routes_.push_back(Route{std::move(method), split_path(pattern), access, body_limit, {}, std::move(handler), {}});
}

void Router::add_streamed(std::string method, std::string_view pattern, Access access, std::size_t body_limit,
                          BodyFileMaker body_file, AsyncHandler handler) {
  routes_.push_back(
      Route{std::move(method), split_path(pattern), access, body_limit, {}, std::move(handler), std::move(body_file)});
}

// Routes are scanned in registration order, and the first one matching both path and method wins.
// For example, with only GET /files/{id} registered, DELETE /files/7 sets path_known but leaves
// route null, which dispatch answers with 405. A segment counts as a parameter only if it is
// longer than two characters and braced, so "{}" is literal. A parameter never matches an empty
// segment.
Router::Match Router::find(std::string_view method, std::string_view path) const {
  const std::vector<std::string> segments = split_path(path);
  Match result;
  for (const Route& route : routes_) {
    if (route.segments.size() != segments.size()) continue;
    std::map<std::string, std::string> found;
    bool ok = true;
    for (std::size_t i = 0; i < segments.size() && ok; ++i) {
      const std::string& want = route.segments[i];
      if (want.size() > 2 && want.front() == '{' && want.back() == '}') {
        if (segments[i].empty()) ok = false;
        else found.emplace(want.substr(1, want.size() - 2), segments[i]);
      } else {
        ok = want == segments[i];
      }
    }
    if (!ok) continue;
    result.path_known = true;
    if (route.method != method) continue;
    result.route = &route;
    result.params = std::move(found);
    return result;
  }
  return result;
}

std::optional<Principal> Router::authenticate(const Route& route, const Request& request) const {
  // Public routes ignore any token that is sent. A SignupGrant route accepts sign-up-only
  // principals, and a User route refuses them.
  if (route.access == Access::Public) return std::nullopt;
  const std::string_view token = request.bearer_token();
  if (token.empty() || !verifier_) throw_unauthorized();
  std::optional<Principal> principal = verifier_->verify(token);
  if (!principal) throw_unauthorized("The bearer token is invalid or has expired.");
  if (route.access == Access::User && principal->signup_only) {
    throw_unauthorized("This token only allows creating an account.");
  }
  return principal;
}

std::optional<Response> Router::refuse_caller(const Match& match, const Request& request) const {
  if (!match.route) return std::nullopt;  // dispatch answers 404 or 405
  try {
    (void)authenticate(*match.route, request);
  } catch (const ApiError& error) {
    return error.to_response();
  }
  return std::nullopt;
}

void Router::dispatch(const Request& request, Match match, std::function<void(Response)> send) const {
  if (!match.route) {
    send(match.path_known ? Response::error(405, "method-not-allowed", "This method is not allowed here.")
                          : Response::error(404, "not-found", "No such endpoint."));
    return;
  }
  // Every later answer, including a failed authentication, goes through this Reply, so exactly one
  // response reaches send.
  const Reply reply(std::move(send), request.method + ' ' + request.path);
  std::optional<Principal> principal;
  try {
    principal = authenticate(*match.route, request);
  } catch (...) {
    return reply(answer_for_current_exception(request.method + ' ' + request.path));
  }
  const Route& route = *match.route;
  // The continuation holds request by reference, which is why the caller must keep it alive until
  // send runs. params and principal are moved in, and the copied reply shares its answer state
  // with the original.
  if (!parses_off_thread(request)) {
    RequestContext context(request, std::move(match.params), std::move(principal));
    return run(route, context, reply);
  }
  // Whether the handler reads the body as JSON is its own business: a body that is not JSON (a
  // picture) fails to parse at its first byte, and only a handler that asks is told.
  offload(
      *parse_workers_, *parse_home_, [&request] { return parse_request_json(request.body); },
      [this, &route, &request, params = std::move(match.params), principal = std::move(principal),
       reply](Outcome<nlohmann::json> parsed) mutable {
        RequestContext context(request, std::move(params), std::move(principal), std::move(parsed));
        run(route, context, reply);
      });
}

bool Router::parses_off_thread(const Request& request) const {
  // Off-thread parsing needs workers, an in-memory body (streamed routes write to body_file
  // instead) and at least 131072 bytes. A body of 131071 bytes is parsed on the I/O thread, and
  // only if the handler reads it.
  return parse_workers_ && request.body_file.empty() && request.body.size() >= kOffThreadBodyBytes;
}

void Router::run(const Route& route, RequestContext& context, const Reply& reply) const {
  const Request& request = context.request();
  // A synchronous handler's result is sent at once. An asynchronous handler answers through reply
  // whenever it finishes, and only what it throws before returning is caught here. If it had
  // already answered, the mapped error is dropped by Reply.
  try {
    if (route.async_handler) {
      route.async_handler(context, reply);
    } else {
      reply(route.handler(context));
    }
  } catch (...) {
    reply(answer_for_current_exception(request.method + ' ' + request.path));
  }
  // Freeing a large tree takes as long as building it.
  if (parses_off_thread(request)) {
    // Moving the tree into a task's capture means it is destroyed on a worker when the task
    // finishes, not on the I/O thread. The context itself is destroyed when run returns.
    if (auto body = context.take_body()) parse_workers_->submit([body = std::move(*body)] {});
  }
}

Reply::Reply(std::function<void(Response)> send, std::string what)
    : state_(std::make_shared<State>(State{std::move(send), std::move(what)})) {}

// send is cleared before it is called, so any later or reentrant call returns here, and the send
// function is released once it has run.
void Reply::operator()(Response response) const {
  if (!state_->send) return;
  auto send = std::exchange(state_->send, nullptr);
  send(std::move(response));
}

void Reply::operator()(const std::function<Response()>& step) const {
  Response response;
  try {
    response = step();
  } catch (...) {
    response = answer_for_current_exception(state_->what);
  }
  (*this)(std::move(response));
}

Response answer_for_current_exception(std::string_view what) {
  try {
    // This rethrows the exception being handled, so it only works inside a catch block. nlohmann's
    // exceptions derive from std::exception, so their handler must come before the std::exception
    // one, or JSON type errors would become 500. Only the 500 cases are logged.
    throw;
  } catch (const ApiError& error) {
    return error.to_response();
  } catch (const nlohmann::json::exception&) {
    // Reading a field with the wrong type.
    return Response::error(400, "invalid-request", "A field of the request has the wrong type.");
  } catch (const std::exception& error) {
    std::cerr << "internal error on " << what << ": " << error.what() << '\n';
  } catch (...) {
    std::cerr << "internal error on " << what << '\n';
  }
  return Response::error(500, "internal-error", "An internal error occurred.");
}

}  // namespace talvo
