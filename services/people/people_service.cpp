/*
 * Serves the signed-in user's side of the /mgmt people routes: profile reads, photo upload and
 * fetch, account deletion, terms acceptance, push muting, membership lookup and usage events. It
 * also creates the tables these routes and the connection routes use. Each handler takes the
 * shared ServiceContext and the request, and does its store writes inside
 * context.store.transaction. Hub events go out through context.events only after that transaction
 * has returned. Failures leave as thrown ApiError values or through the throw_ helpers.
 * migrate_people must have run on the store before any handler registered by
 * register_people_routes is called.
 */
#include "people/people_service.hpp"

#include <charconv>

#include "core/validate.hpp"
#include "people/connection_routes.hpp"
#include "people/photos.hpp"
#include "people/usage_events.hpp"
#include "people/users.hpp"

namespace talvo {
namespace {

using namespace people;

// A whole number of up to 9 digits, as it may appear in a path or query.
std::optional<int> parse_small_number(std::string_view text) {
  // The leading-digit test refuses a '-' that from_chars would accept, and nine digits stay below
  // the int limit. "42" gives 42 and "0009" gives 9, while "-1", "+1" and "1234567890" give
  // nullopt.
  if (text.empty() || text.size() > 9 || text[0] < '0' || text[0] > '9') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A partial parse such as "12a" stops before the end, so it is refused rather than read as 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A token whose account row is gone is answered as unauthorized, not with an empty profile.
nlohmann::json own_profile(ServiceContext& context, const std::string& user_id) {
  auto profile = profile_record(context.store, user_id);
  if (!profile) throw_unauthorized("This account no longer exists.");
  return *profile;
}

// Publishes the profile to the user alone, read again after the change so it carries the stored
// values.
void announce_profile(ServiceContext& context, const std::string& user_id) {
  context.events.publish({user_id}, "user-profile-updated", own_profile(context, user_id));
}

// "me" stands for the caller. Both refusals below answer 404, so the status does not tell a hidden
// photo from a missing one.
Response get_photo(ServiceContext& context, RequestContext& request) {
  const std::string& asked = request.param("id");
  const std::string& viewer = request.user_id();
  const std::string target = asked == "me" ? viewer : asked;
  if (!may_see_user(context.store, viewer, target)) throw ApiError(404, "not-found", "No such profile photo.");
  Statement select = context.store.prepare("SELECT content_type, bytes FROM user_photos WHERE user_id = ?1");
  select.bind(1, target);
  if (!select.step()) throw ApiError(404, "not-found", "This user has no profile photo.");
  // The content type recorded at upload is sent back with the raw bytes.
  Response response = Response::bytes(select.text(0), select.blob(1));
  // private keeps shared caches from storing a photo whose visibility depends on the viewer.
  // no-cache makes clients revalidate, so a replaced photo or withdrawn access shows on the next
  // fetch.
  response.headers.emplace_back("Cache-Control", "private, no-cache");
  return response;
}

// The checks run cheapest first: header type (415), empty body, size (413), then a signature that
// matches the declared type. Nothing is stored unless all of them pass.
Response upload_photo(ServiceContext& context, RequestContext& request) {
  const auto declared = declared_image_type(request.request().header("content-type"));
  if (!declared) {
    throw ApiError(415, "unsupported-media-type", "A profile photo must be sent as image/png or image/jpeg.");
  }
  const std::string& bytes = request.request().body;
  if (bytes.empty()) throw_invalid_request("The request body must hold the picture.");
  // Exactly kMaxPhotoBytes (10 << 20 = 10485760 bytes) is still accepted; one byte more is
  // refused.
  if (bytes.size() > kMaxPhotoBytes) {
    throw ApiError(413, "payload-too-large", "A profile photo may hold at most 10 MiB.");
  }
  // An unknown signature gives nullopt, which never equals a declared type. A body that is neither
  // PNG nor JPEG fails here, and so does a PNG labelled image/jpeg.
  if (sniff_image_type(bytes) != declared) {
    throw_invalid_request(std::string("The request body is not a ") + (*declared == "image/png" ? "PNG" : "JPEG") +
                          " picture.");
  }
  const std::string& user_id = request.user_id();
  // This is read before storing. has_profile_photo changes only on the first upload, so the
  // profile event fires only then, while every upload tells the audience.
  const bool had_photo = own_profile(context, user_id).at("has_profile_photo").get<bool>();
  // The photo is committed before any event announces it.
  context.store.transaction([&] { store_photo(context.store, context.clock, user_id, *declared, bytes); });
  context.events.publish(audience_of(context.store, user_id), "user-profile-photo-upload", {{"userId", user_id}});
  if (!had_photo) announce_profile(context, user_id);
  return Response::no_content();
}

Response delete_account(ServiceContext& context, RequestContext& request) {
  const std::string user_id = request.user_id();
  // Gathered first: the connections that name the audience end with the account.
  const std::vector<std::string> audience = audience_of(context.store, user_id);
  // The link cleanup and the users row deletion commit together or not at all.
  context.store.transaction([&] {
    forget_account_links(context, user_id);
    context.store.prepare("DELETE FROM users WHERE user_id = ?1").bind(1, user_id).run();
  });
  // The deletion is announced only after commit, to the audience gathered before it. The answer is
  // 204 with no body.
  context.events.publish(audience, "user-profile-deleted", {{"userId", user_id}});
  return Response::no_content();
}

Response agree_on_terms(ServiceContext& context, RequestContext& request) {
  // A path segment that is not plain digits, such as "abc" or "-1", is a 400. A well-formed number
  // outside 1..kCurrentTermsVersion is a 404, like a missing resource.
  const auto version = parse_small_number(request.param("tosId"));
  if (!version) throw_invalid_request("The terms version must be a whole number.");
  if (*version < 1 || *version > kCurrentTermsVersion) {
    throw ApiError(404, "not-found", "No such version of the terms of use.");
  }
  const std::string& user_id = request.user_id();
  context.store.transaction([&] {
    // An older version never replaces a newer acceptance.
    context.store.prepare("UPDATE users SET tos_version = MAX(COALESCE(tos_version, 0), ?2) WHERE user_id = ?1")
        .bind(1, user_id)
        .bind(2, *version)
        .run();
  });
  // This is read after commit, so the event and the answer reflect the stored version, which may
  // be newer than the one just sent.
  nlohmann::json profile = own_profile(context, user_id);
  context.events.publish({user_id}, "user-profile-updated", profile);
  // Only the derived tos_valid flag is answered, not the stored version.
  return Response::json(200, {{"tos_valid", profile.at("tos_valid")}});
}

Response set_push_muting(ServiceContext& context, RequestContext& request) {
  // require_bool refuses a missing or non-boolean muted before any write. The answer echoes the
  // requested value.
  const bool muted = require_bool(request.json(), "muted");
  context.store.transaction([&] {
    context.store.prepare("UPDATE users SET push_muted = ?2 WHERE user_id = ?1")
        .bind(1, request.user_id())
        .bind(2, muted)
        .run();
  });
  return Response::json(200, {{"muted", muted}});
}

// The own stored muting state, so the presence the desktop window sends can be checked from outside.
Response get_push_muting(ServiceContext& context, RequestContext& request) {
  // push_muted is an INTEGER NOT NULL DEFAULT 0 column; any non-zero value reads back as true.
  Statement select = context.store.prepare("SELECT push_muted FROM users WHERE user_id = ?1");
  select.bind(1, request.user_id());
  // No row means the signed-in account was deleted, answered the same way as in own_profile.
  if (!select.step()) throw_unauthorized("This account no longer exists.");
  return Response::json(200, {{"muted", select.integer(0) != 0}});
}

// check_mobile_number refuses a malformed number before admit_lookup can record it.
Response lookup_member(ServiceContext& context, RequestContext& request) {
  const std::string& number = request.param("number");
  check_mobile_number(number);
  // Per the tests, admit_lookup draws on the same hourly new-number budget as invitations and
  // refuses with 429 too-many-lookups once that budget is spent.
  context.store.transaction([&] { admit_lookup(context, request.user_id(), number); });
  // Only membership is answered, as a boolean and never the account id; the query runs after the
  // lookup transaction commits.
  return Response::json(200, {{"is_talvo_member", user_id_for_number(context.store, number).has_value()}});
}

Response post_usage_event(ServiceContext& context, RequestContext& request) {
  // The body is parsed before the transaction, so a malformed one is refused without opening a
  // transaction.
  const UsageEvent event = parse_usage_event(request.json());
  // The receipt time comes from context.clock, which tests can advance. The record built inside
  // the transaction is answered with 201.
  nlohmann::json record = context.store.transaction(
      [&] { return record_usage_event(context.store, request.user_id(), event, iso8601(context.clock.now())); });
  return Response::json(201, record);
}

Response get_usage_events(ServiceContext& context, RequestContext& request) {
  // The userId in the path must equal the caller's own id. Asking for anyone else's events is a
  // 403, whether or not that user exists.
  if (request.param("userId") != request.user_id()) throw_forbidden("Only your own usage events can be read.");
  UsageEventFilter filter;
  filter.action = request.query("action").value_or("");
  filter.device_type = request.query("device_type").value_or("");
  // An empty start_date or limit counts as absent, so "?limit=" leaves the filter's default in
  // place.
  if (const auto start = request.query("start_date"); start && !start->empty()) {
    filter.since_millis = parse_iso8601_millis(*start);
    // A date that does not parse is refused rather than ignored.
    if (!filter.since_millis) throw_invalid_request("`start_date` must be an ISO 8601 date-time with a UTC offset.");
  }
  if (const auto limit = request.query("limit"); limit && !limit->empty()) {
    const auto value = parse_small_number(*limit);
    // "0", "-5", "abc" and values of ten or more digits all end here with 400.
    if (!value || *value < 1) throw_invalid_request("`limit` must be a whole number of at least 1.");
    // A large limit is capped rather than refused: limit=1000000 asks for at most
    // kMaxUsageEventsPerQuery events.
    filter.limit = std::min(*value, kMaxUsageEventsPerQuery);
  }
  return Response::json(200, find_usage_events(context.store, request.user_id(), filter));
}

}  // namespace

// The steps are handed to store.migrate in this order. The third copies and replaces the table the
// second created, so the steps cannot be reordered.
void migrate_people(Store& store) {
  // The third step rebuilds user_events without the cascading reference and keeps every event_id.
  // It recreates user_events_by_user because that index went with the dropped table. In
  // connections, CHECK (user_a < user_b) plus UNIQUE stores each pair once, in one order.
  // invitation_numbers keeps one row per user and number, while invitation_sends adds a row for
  // each send.
  store.migrate("people", {
                              R"sql(
    CREATE TABLE users (
      user_id TEXT PRIMARY KEY,
      mobile_number TEXT UNIQUE,
      first_name TEXT NOT NULL DEFAULT '',
      last_name TEXT NOT NULL DEFAULT '',
      company_name TEXT NOT NULL DEFAULT '',
      email_address TEXT NOT NULL DEFAULT '',
      role_id INTEGER NOT NULL DEFAULT 1,
      date_created TEXT NOT NULL DEFAULT '',
      tos_version INTEGER,
      push_muted INTEGER NOT NULL DEFAULT 0
    )
  )sql",
                              R"sql(
    CREATE TABLE user_photos (
      user_id TEXT PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
      content_type TEXT NOT NULL,
      bytes BLOB NOT NULL,
      updated_at TEXT NOT NULL
    );
    CREATE TABLE user_events (
      event_id INTEGER PRIMARY KEY AUTOINCREMENT,
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      action TEXT NOT NULL,
      value TEXT NOT NULL,
      date TEXT NOT NULL,
      date_millis INTEGER NOT NULL,
      device_type TEXT,
      device_os TEXT,
      talvo_version TEXT,
      connectivity TEXT,
      received_at TEXT NOT NULL
    );
    CREATE INDEX user_events_by_user ON user_events (user_id, date_millis);
  )sql",
                              // Usage events outlive the account (the leaving comment is recorded as
                              // it is deleted): user_id stays as an opaque id, without the cascade.
                              R"sql(
    CREATE TABLE user_events_kept (
      event_id INTEGER PRIMARY KEY AUTOINCREMENT,
      user_id TEXT NOT NULL,
      action TEXT NOT NULL,
      value TEXT NOT NULL,
      date TEXT NOT NULL,
      date_millis INTEGER NOT NULL,
      device_type TEXT,
      device_os TEXT,
      talvo_version TEXT,
      connectivity TEXT,
      received_at TEXT NOT NULL
    );
    INSERT INTO user_events_kept (event_id, user_id, action, value, date, date_millis, device_type, device_os,
                                  talvo_version, connectivity, received_at)
      SELECT event_id, user_id, action, value, date, date_millis, device_type, device_os, talvo_version,
             connectivity, received_at FROM user_events;
    DROP TABLE user_events;
    ALTER TABLE user_events_kept RENAME TO user_events;
    CREATE INDEX user_events_by_user ON user_events (user_id, date_millis);
  )sql",
                              // Connections and pending invitations; the numbers a user invited or
                              // looked up and the invitations sent, for the hourly limits.
                              R"sql(
    CREATE TABLE connections (
      connection_id INTEGER PRIMARY KEY AUTOINCREMENT,
      user_a TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      user_b TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      date_created TEXT NOT NULL,
      CHECK (user_a < user_b),
      UNIQUE (user_a, user_b)
    );
    CREATE INDEX connections_by_b ON connections (user_b);
    CREATE TABLE invitations (
      invitation_id INTEGER PRIMARY KEY AUTOINCREMENT,
      from_user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      to_user_id TEXT REFERENCES users(user_id) ON DELETE CASCADE,
      mobile_number TEXT NOT NULL,
      first_name TEXT,
      last_name TEXT,
      date_created TEXT NOT NULL,
      date_sent TEXT NOT NULL
    );
    CREATE INDEX invitations_by_sender ON invitations (from_user_id);
    CREATE INDEX invitations_by_receiver ON invitations (to_user_id);
    CREATE INDEX invitations_by_number ON invitations (mobile_number);
    CREATE TABLE invitation_numbers (
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      mobile_number TEXT NOT NULL,
      used_at INTEGER NOT NULL,
      PRIMARY KEY (user_id, mobile_number)
    );
    CREATE TABLE invitation_sends (
      user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
      mobile_number TEXT NOT NULL,
      sent_at INTEGER NOT NULL
    );
    CREATE INDEX invitation_sends_by_pair ON invitation_sends (user_id, mobile_number);
  )sql",
                          });
}

// Every handler mounted here keeps a reference to context, so the ServiceContext must outlive the
// router.
void register_people_routes(Router& router, ServiceContext& context) {
  // Turns a handler that takes the context into the request-only callable the router expects. The
  // context is captured by reference and the function pointer by value.
  auto with = [&context](Response (*handler)(ServiceContext&, RequestContext&)) {
    return [&context, handler](RequestContext& request) { return handler(context, request); };
  };
  Router::Scope mgmt = router.under("/mgmt");
  // Every route needs a signed-in user. The upload route also passes kMaxPhotoBytes to add, and
  // upload_photo checks the size itself as well. add returns the scope, which lets the calls
  // chain.
  mgmt.add("GET", "/user-profiles/me", Access::User,
           [&context](RequestContext& request) { return Response::json(200, own_profile(context, request.user_id())); })
      .add("DELETE", "/user-profiles/me", Access::User, with(delete_account))
      .add("POST", "/user-profiles/me/photo", Access::User, with(upload_photo), kMaxPhotoBytes)
      .add("GET", "/user-profiles/{id}/photo", Access::User, with(get_photo))
      .add("PUT", "/user-profiles/me/agreeOnTerms/{tosId}", Access::User, with(agree_on_terms))
      .add("GET", "/user-profiles/me/push_notifications", Access::User, with(get_push_muting))
      .add("PUT", "/user-profiles/me/push_notifications", Access::User, with(set_push_muting))
      .add("GET", "/user-profiles/mobile_number/{number}", Access::User, with(lookup_member))
      .add("POST", "/user-events", Access::User, with(post_usage_event))
      .add("GET", "/user-events/{userId}", Access::User, with(get_usage_events));
  // The connection and invitation routes share this /mgmt scope and the same context.
  add_connection_routes(mgmt, context);
}

}  // namespace talvo
