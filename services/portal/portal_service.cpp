/*
 * Serves the share portal: a public page and its assets, a route that texts a code to a mobile
 * number for a link, a route that checks that code and sets a session cookie, and routes that list
 * the link's files and redirect to one. Every handler is wrapped by secured, so errors and
 * successes leave with the same security headers. Code issuing and checking both key their
 * bookkeeping through code_key and both consult is_recipient. The file routes go through
 * require_session, which rechecks the cookie, the open link and the recipient list on every call.
 */
#include "portal/portal_service.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "auth/codes.hpp"
#include "content/content_urls.hpp"
#include "core/validate.hpp"
#include "external_files/share_links.hpp"
#include "people/phone_numbers.hpp"
#include "portal/assets.hpp"
#include "portal/portal_sessions.hpp"
#include "portal/regions.hpp"

namespace talvo {
namespace {

using nlohmann::json;

// Passed to auth::issue_code as the lifetime of each portal code: 10 * 60 = 600 seconds.
constexpr std::chrono::seconds kPortalCodeLifetime{10 * 60};
// A download address outlives the click that asked for it only briefly.
constexpr std::chrono::seconds kDownloadLifetime{5 * 60};
// Name of the session cookie that verify sets and that require_session reads back through
// cookie_value.
constexpr std::string_view kCookie = "talvo_portal";

// Every failure to verify, whatever its cause, gets exactly this answer.
[[noreturn]] void refuse_verification() {
  throw ApiError(401, "portal-verification-failed",
                 "This number and code could not be verified for this link. Check both, or ask for a new code.");
}
// Used both for a missing or expired session and for a link that has closed or no longer lists the
// number, so the page sees one answer for all of these.
[[noreturn]] void refuse_session() {
  throw ApiError(401, "portal-session-required", "Verify your mobile number to see these files.");
}

// The policy limits script, style, images and fetches to the page's own origin, and forbids
// plugins, base rewrites, form posts and framing. no-referrer keeps the link's path out of the
// Referer header, and no-store keeps answers out of caches.
void add_security_headers(Response& response) {
  response.headers.emplace_back("Content-Security-Policy",
                                "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
                                "frame-ancestors 'none'");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
  response.headers.emplace_back("Cache-Control", "no-store");
}

// Portal answers, refusals included, all carry the page's security headers.
Handler secured(Handler handler) {
  // Turns any exception into the usual error answer, labelled with the method and /portal, so the
  // headers below are added to refusals too; without the catch an error would skip them.
  return [handler = std::move(handler)](RequestContext& call) {
    Response response;
    try {
      response = handler(call);
    } catch (...) {
      response = answer_for_current_exception(call.request().method + " /portal");
    }
    add_security_headers(response);
    return response;
  };
}

// The portal is read by its own pages only: a request another origin's script makes (which the
// network layer's CORS rules would let read the answer) is refused before anything is looked up.
void require_own_origin(const RequestContext& call, const Config& config) {
  // A request with no Origin header passes, so plain navigation still works. Only a present Origin
  // that differs from public_base_url is refused, and the comparison is exact, so a trailing slash
  // or another port counts as different.
  const std::string_view origin = call.request().header("origin");
  if (!origin.empty() && origin != config.public_base_url) throw_forbidden("The portal answers its own pages only.");
}

// Splits the Cookie header on ';', trims leading spaces from each pair, and returns the value of
// the first pair named exactly `name`. For example "a=1; talvo_portal=xyz" gives "xyz". No header
// or no match gives an empty view, which session_number treats as no session.
std::string_view cookie_value(const Request& request, std::string_view name) {
  std::string_view header = request.header("cookie");
  while (!header.empty()) {
    // find gives npos when no ';' is left, so min clamps end to the length of the last pair.
    const std::size_t end = std::min(header.find(';'), header.size());
    std::string_view pair = header.substr(0, end);
    // end + 1 also drops the ';'. The outer min stops the last pair from removing past the end.
    header.remove_prefix(std::min(end + 1, header.size()));
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // The '=' test stops a longer name that starts with `name`, such as talvo_portal2, from
    // matching.
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
  }
  return {};
}

// Codes of the portal are kept apart from sign-in codes, per link and number. A link id of a
// form never handed out shares one key, so that bookkeeping is the same on every path.
std::string code_key(std::string_view link_id, std::string_view number) {
  // Only 32 lowercase hex characters pass as a link id. Anything else becomes '-', so every
  // malformed id shares the single key "portal:-:" followed by the number.
  const bool plausible = link_id.size() == 32 && std::all_of(link_id.begin(), link_id.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                         });
  return "portal:" + std::string(plausible ? link_id : "-") + ":" + std::string(number);
}

// One instance holds the service context, a content URL signer opened from the data directory, and
// the region list, and serves every portal route.
class PortalRoutes {
 public:
  explicit PortalRoutes(ServiceContext& context)
      : context_(context),
        signer_(ContentUrlSigner::open(context.config.data_dir)),
        regions_(portal::calling_regions().dump()) {}

  Response page(RequestContext&) {
    // The same page for every id: whether a link exists is not told here.
    return Response::bytes("text/html; charset=utf-8", std::string(portal::page_html()));
  }

  Response asset(RequestContext& call) {
    // Only these three names are served; any other name, including one with path parts, ends in
    // not found.
    const std::string& name = call.param("name");
    if (name == "portal.js") return Response::bytes("text/javascript; charset=utf-8", std::string(portal::script_js()));
    if (name == "portal.css") return Response::bytes("text/css; charset=utf-8", std::string(portal::style_css()));
    if (name == "regions.json") return Response::bytes("application/json", regions_);
    throw_not_found();
  }

  // Answers alike whether or not the number may open the link (or the link exists): only a
  // recipient of an open link is texted, but the same code is made and counted for everyone.
  Response request_code(RequestContext& call) {
    require_own_origin(call, context_.config);
    const std::string& link_id = call.param("link_id");
    // The number is validated before the link is looked at, so a malformed number is refused the
    // same way for every link id.
    const std::string number = people::require_valid_number(call.json(), "mobile_number");
    // The result only decides whether issue_code sends the text; the key, lifetime and answer do
    // not depend on it.
    const bool recipient = is_recipient(link_id, number);
    auth::issue_code(context_.store, context_.clock, context_.config.sms_outbox,
                     {code_key(link_id, number), number, kPortalCodeLifetime, recipient});
    return Response::json(202, {{"message", "If this number may open the link, a code has been texted to it."}});
  }

  Response verify(RequestContext& call) {
    require_own_origin(call, context_.config);
    const std::string& link_id = call.param("link_id");
    const json& body = call.json();
    const std::string number = people::require_valid_number(body, "mobile_number");
    const std::string code = require_string(body, "code");
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // The format is checked before any lookup, so check_code never sees a malformed code and the
    // caller gets a 400 instead of the verification refusal.
    if (code.size() != auth::kCodeDigits || !std::all_of(code.begin(), code.end(), is_digit)) {
      throw_invalid_request("The field `code` must be 6 digits.");
    }
    // Both checks run whatever the other finds.
    const auto checked = auth::check_code(context_.store, context_.clock, code_key(link_id, number), code);
    const bool recipient = is_recipient(link_id, number);
    // A wrong or expired code and a number that is not listed on an open link all end in the same
    // 401.
    if (checked != auth::CodeCheck::Accepted || !recipient) refuse_verification();
    const std::string token = portal::open_session(context_.store, link_id, number, context_.clock.unix_seconds());
    Response response = Response::no_content();
    // The Path limits the cookie to this link's routes. Max-Age is 30 * 60 = 1800, matching the
    // stored session's expires_at. HttpOnly keeps the cookie from the page's script, and
    // SameSite=Strict keeps it off requests that other sites start.
    response.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=" + token + "; Path=/portal/" + link_id +
                                                    "; Max-Age=" + std::to_string(portal::kSessionLifetime.count()) +
                                                    "; HttpOnly; SameSite=Strict");
    return response;
  }

  Response files(RequestContext& call) {
    const external_files::OpenLink link = require_session(call);
    json files = json::array();
    // The downloadable flag is passed on for each file, and download refuses files without it.
    for (const external_files::SharedFile& file : external_files::shared_files(context_.store, link)) {
      files.push_back({{"file_id", file.file_id},
                       {"name", file.name},
                       {"size", file.size},
                       {"content_type", file.content_type},
                       {"downloadable", file.downloadable}});
    }
    // expires_at is held in unix seconds; it is turned into a time point so that it can be written
    // as ISO 8601.
    const Clock::time_point expires{std::chrono::seconds(link.expires_at)};
    return Response::json(200, {{"files", files}, {"expires_at", iso8601(expires)}});
  }

  // To a freshly signed content address: the page's links never hold one that could go stale.
  Response download(RequestContext& call) {
    const external_files::OpenLink link = require_session(call);
    const auto file = external_files::shared_file(context_.store, link, call.param("file_id"));
    // A file that cannot be found and a file that is not downloadable get the same not-found
    // answer.
    if (!file || !file->downloadable) throw_not_found("This file is no longer shared.");
    // The signed address stays valid for 5 * 60 = 300 seconds from now.
    const std::int64_t expires = context_.clock.unix_seconds() + kDownloadLifetime.count();
    Response response;
    // A 303 makes the browser follow with a GET to the signed path. The content type is cleared
    // because this answer has no body.
    response.status = 303;
    response.content_type.clear();
    response.headers.emplace_back("Location",
                                  signer_.signed_path(ContentArea::Vault, file->storage_key, file->content_type,
                                                      expires));
    return response;
  }

 private:
  // Both lookups run every time, even when the first one fails. The result is true only when the
  // link is open and lists the number.
  bool is_recipient(const std::string& link_id, const std::string& number) {
    const auto link = external_files::find_open_link(context_.store, link_id, context_.clock.unix_seconds());
    const bool listed = external_files::has_recipient(context_.store, link_id, number);
    return link && listed;
  }

  // The origin is checked first, then the cookie's session for this link id. The link is looked up
  // again afterwards, so a session whose link has closed, or which no longer lists its number, is
  // refused before its 30 minutes run out.
  external_files::OpenLink require_session(RequestContext& call) {
    require_own_origin(call, context_.config);
    const std::string& link_id = call.param("link_id");
    const std::int64_t now = context_.clock.unix_seconds();
    const auto number = portal::session_number(context_.store, cookie_value(call.request(), kCookie), link_id, now);
    if (!number) refuse_session();
    auto link = external_files::find_open_link(context_.store, link_id, now);
    if (!link || !external_files::has_recipient(context_.store, link_id, *number)) refuse_session();
    return std::move(*link);
  }

  ServiceContext& context_;
  ContentUrlSigner signer_;
  std::string regions_;
};

}  // namespace

void migrate_portal(Store& store) { portal::migrate(store); }

// All routes are public to the router; the portal's own code and cookie are its only check. One
// shared PortalRoutes backs every handler.
void register_portal_routes(Router& router, ServiceContext& context) {
  auto route = member_handlers(std::make_shared<PortalRoutes>(context));
  router.under("/portal-assets").add("GET", "/{name}", Access::Public, secured(route(&PortalRoutes::asset)));
  router.under("/portal")
      .add("GET", "/{link_id}", Access::Public, secured(route(&PortalRoutes::page)))
      .add("POST", "/{link_id}/code", Access::Public, secured(route(&PortalRoutes::request_code)))
      .add("POST", "/{link_id}/session", Access::Public, secured(route(&PortalRoutes::verify)))
      .add("GET", "/{link_id}/files", Access::Public, secured(route(&PortalRoutes::files)))
      .add("GET", "/{link_id}/files/{file_id}", Access::Public, secured(route(&PortalRoutes::download)));
}

}  // namespace talvo
