/*
 * Serves a user's connections and invitations over HTTP, and supplies the steps run when an
 * account is welcomed, forgotten or looks up a number. ConnectionRoutes checks path ids and
 * bodies, writes invitation changes inside store_.transaction, and publishes events to the users
 * involved only after that call returns, so a refused change announces nothing.
 * invitation_of_party and sent_invitation enforce two rules: anyone but the two parties gets a
 * 404, and only the sender may resend or revoke. Rate limits come from admit_number and
 * admit_send, checked inside the same transaction as the write they guard.
 */
#include "people/connection_routes.hpp"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/validate.hpp"
#include "people/connections.hpp"
#include "people/invitations.hpp"
#include "people/phone_numbers.hpp"
#include "people/users.hpp"

namespace talvo::people {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxName = 100;  // as at sign-up

// Ids in paths are whole numbers; anything else names nothing.
std::int64_t path_id(const RequestContext& call, const std::string& name, const char* what) {
  const std::string& text = call.param(name);
  std::int64_t id = 0;
  // At most 18 digits keeps the value below 10^18, within int64. For example, "007" parses as 7,
  // while "-1", "1e3" or an empty id becomes a 404.
  const bool digits = !text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  if (!digits || std::from_chars(text.data(), text.data() + text.size(), id).ec != std::errc()) {
    // A malformed id is answered like an unknown one, with 404 rather than 400.
    throw ApiError(404, "not-found", std::string("No such ") + what + ".");
  }
  return id;
}

// An optional name as given (empty: none).
std::optional<std::string> optional_name(const json& body, const char* field) {
  std::optional<std::string> name = optional_string(body, field);
  // Over 100 characters is a 400; an absent field passes through as nullopt.
  if (name && name->size() > kMaxName) {
    throw_invalid_request(std::string("The field `") + field + "` must be at most 100 characters long.");
  }
  if (name && name->empty()) return std::nullopt;
  return name;
}

[[noreturn]] void throw_too_many_invitations() {
  throw ApiError(429, "too-many-invitations", "You have sent too many invitations. Please try again in an hour.");
}

// Each party gets the invitation as seen by them through invitation_json with that viewer, with
// extra merged over it. When to_user_id is empty (the number has no account), only the sender is
// told.
void publish_views(ServiceContext& context, const InvitationRow& row, std::string_view event, const json& extra = {}) {
  for (const std::optional<std::string>& viewer : {std::optional(row.from_user_id), row.to_user_id}) {
    if (!viewer) continue;
    json record = invitation_json(context.store, row, *viewer);
    if (extra.is_object()) record.update(extra);
    context.events.publish({*viewer}, event, record);
  }
}

// Tells each side that the invitation is gone from its list (the pending workspace with it).
void publish_removed(ServiceContext& context, const InvitationRow& row) {
  // The id is sent as decimal text here.
  const json id = {{"invitation_id", std::to_string(row.invitation_id)}};
  context.events.publish({row.from_user_id}, "sent-invitation-removed", id);
  // The receiver is told only when the invitation names an account.
  if (row.to_user_id) context.events.publish({*row.to_user_id}, "invitation-removed", id);
}

void disconnect(ServiceContext& context, const ConnectionRow& row) {
  // The connection and any workspaces this removes are gone before anyone is told. Both users get
  // connection-removed, then each workspace's members get their own event.
  const std::vector<RemovedWorkspace> removed = remove_connection(context.store, row.connection_id);
  context.events.publish({row.user_a, row.user_b}, "connection-removed", {{"connection_id", row.connection_id}});
  for (const RemovedWorkspace& workspace : removed) {
    context.events.publish(workspace.members, "removed-from-workspace", {{"workspace_id", workspace.workspace_id}});
  }
}

class ConnectionRoutes {
 public:
  explicit ConnectionRoutes(ServiceContext& context) : context_(context), store_(context.store) {}

  Response list_connections(RequestContext& call) {
    return Response::json(200, connections_json(store_, call.user_id()));
  }

  Response remove_connection_route(RequestContext& call) {
    const auto row = find_connection(store_, path_id(call, "connection_id", "connection"));
    // Someone who is not a party gets the same 404 as for a missing connection.
    if (!row || (row->user_a != call.user_id() && row->user_b != call.user_id())) {
      throw ApiError(404, "not-found", "No such connection.");
    }
    // This is checked after the party check, so outsiders still see 404 rather than 403.
    if (row->user_a == kSupportUserId || row->user_b == kSupportUserId) {
      throw_forbidden("The connection with TALVO Support cannot be removed.");
    }
    disconnect(context_, *row);
    return Response::json(200, {{"connection_id", row->connection_id}});
  }

  Response list_invitations(RequestContext& call) {
    return Response::json(200, invitations_json(store_, call.user_id()));
  }

  Response invite_number(RequestContext& call) {
    const json& body = call.json();
    const std::string number = require_valid_number(body, "mobile_number");
    // Any account registered to the number becomes the invitee; otherwise to_user is empty and the
    // invitation goes by text.
    return invite(call, body, number, user_id_for_number(store_, number));
  }

  Response invite_user(RequestContext& call) {
    const json& body = call.json();
    if (require_string(body, "method") != "user_id") throw_invalid_request("The field `method` must be \"user_id\".");
    const std::string user_id = require_string(body, "user_id");
    // An empty id skips the lookup, and a profile without a string mobile_number counts as no
    // member; both cases give 404.
    const auto profile = user_id.empty() ? std::nullopt : profile_record(store_, user_id);
    if (!profile || !profile->at("mobile_number").is_string()) throw ApiError(404, "not-found", "No such member.");
    return invite(call, body, profile->at("mobile_number").get<std::string>(), user_id);
  }

  Response respond(RequestContext& call) {
    const InvitationRow row = invitation_of_party(call);
    // The sender sees the invitation but gets 403 when trying to answer it.
    if (row.to_user_id != call.user_id()) throw_forbidden("Only the invited person may answer this invitation.");
    const std::string decision = require_string(call.json(), "decision");
    if (decision == "Accepted") {
      // Accepting happens in one transaction that also yields the new connection's id.
      const std::int64_t connection_id =
          store_.transaction([&] { return accept_invitation(store_, context_.clock, row); });
      // These fields go into both parties' events and into the answer, so all three carry the same
      // connection id.
      const json extra = {{"user_id", row.from_user_id}, {"connection_id", connection_id}, {"decision", decision}};
      publish_views(context_, row, "new-invitation-accepted", extra);
      json answer = invitation_json(store_, row, call.user_id());
      answer.update(extra);
      return Response::json(200, answer);
    }
    // Any decision other than Accepted or Rejected is refused before the invitation is touched.
    if (decision != "Rejected") throw_invalid_request("The field `decision` must be \"Accepted\" or \"Rejected\".");
    store_.transaction([&] { end_invitation(store_, row.invitation_id); });
    // The decline event carries only the id as text, sent to both sender and receiver.
    context_.events.publish({row.from_user_id, call.user_id()}, "new-invitation-declined",
                            std::to_string(row.invitation_id));
    publish_removed(context_, row);
    return Response::json(200, {{"invitation_id", row.invitation_id}, {"decision", decision}});
  }

  Response resend(RequestContext& call) {
    InvitationRow row = sent_invitation(call);
    store_.transaction([&] {
      // When the send limit refuses, the throw rolls back the transaction, so date_sent and any
      // text are not changed.
      if (!admit_send(store_, context_.clock, row.from_user_id, row.mobile_number)) {
        throw ApiError(429, "too-many-resends", "This invitation was sent recently. Please try again later.");
      }
      row.date_sent = iso8601(context_.clock.now());
      store_.prepare("UPDATE invitations SET date_sent = ?2 WHERE invitation_id = ?1")
          .bind(1, row.invitation_id)
          .bind(2, row.date_sent)
          .run();
      // Only an invitation without an account is texted again; a registered invitee learns of it
      // from the event.
      if (!row.to_user_id) text_invitation(store_, context_.clock, context_.config, row);
    });
    publish_views(context_, row, "new-invitation-resent");
    return Response::json(200, invitation_json(store_, row, call.user_id()));
  }

  Response revoke(RequestContext& call) {
    const InvitationRow row = sent_invitation(call);
    store_.transaction([&] { end_invitation(store_, row.invitation_id); });
    publish_removed(context_, row);
    return Response::json(200, {{"invitation_id", row.invitation_id}});
  }

 private:
  Response invite(RequestContext& call, const json& body, const std::string& number,
                  const std::optional<std::string>& to_user) {
    InvitationRow row;
    row.from_user_id = call.user_id();
    row.to_user_id = to_user;
    row.mobile_number = number;
    row.first_name = optional_name(body, "first_name");
    row.last_name = optional_name(body, "last_name");
    // Inviting yourself is caught by id or by your own number before any store access.
    if (to_user == call.user_id() || number == call.principal().mobile_number) {
      throw_invalid_request("You cannot invite yourself.");
    }
    // Inside the transaction the checks run in a fixed order: already connected gives 409, a
    // pending invitation gives 409, the rate limits give 429. Only then is the invitation created
    // and, for a number without an account, texted, so a throw at any step stores nothing.
    row = store_.transaction([&] {
      if (to_user && connection_between(store_, call.user_id(), *to_user)) {
        throw ApiError(409, "already-connected", "You are already connected with this member.");
      }
      if (pending_between(store_, call.user_id(), to_user, number)) {
        throw ApiError(409, "duplicate-invitation", "An invitation between you and this person is already pending.");
      }
      // Both limits must admit the send. Because || stops early, admit_send is not consulted when
      // admit_number has already refused.
      if (!admit_number(store_, context_.clock, call.user_id(), number) ||
          !admit_send(store_, context_.clock, call.user_id(), number)) {
        throw_too_many_invitations();
      }
      InvitationRow created = create_invitation(store_, context_.clock, row);
      if (!to_user) text_invitation(store_, context_.clock, context_.config, created);
      return created;
    });
    publish_views(context_, row, "new-invitation-sent");
    return Response::json(200, invitation_json(store_, row, call.user_id()));
  }

  // Sender and receiver see the invitation; to anyone else it does not exist.
  InvitationRow invitation_of_party(const RequestContext& call) {
    auto row = find_invitation(store_, path_id(call, "invitation_id", "invitation"));
    if (!row || (row->from_user_id != call.user_id() && row->to_user_id != call.user_id())) {
      throw ApiError(404, "not-found", "No such invitation.");
    }
    return std::move(*row);
  }

  InvitationRow sent_invitation(const RequestContext& call) {
    InvitationRow row = invitation_of_party(call);
    // A receiver passes invitation_of_party but is refused here with 403.
    if (row.from_user_id != call.user_id()) throw_forbidden("Only the sender may do this with an invitation.");
    return row;
  }

  ServiceContext& context_;
  Store& store_;
};

}  // namespace

void add_connection_routes(Router::Scope& scope, ServiceContext& context) {
  // One shared ConnectionRoutes serves every route; each route needs a signed-in user.
  auto route = member_handlers(std::make_shared<ConnectionRoutes>(context));
  scope.add("GET", "/connections", Access::User, route(&ConnectionRoutes::list_connections))
      .add("DELETE", "/connections/{connection_id}", Access::User, route(&ConnectionRoutes::remove_connection_route))
      .add("GET", "/invitations", Access::User, route(&ConnectionRoutes::list_invitations))
      .add("POST", "/v2/invitations/mobile-number", Access::User, route(&ConnectionRoutes::invite_number))
      .add("POST", "/v2/invitations", Access::User, route(&ConnectionRoutes::invite_user))
      .add("PUT", "/v2/invitations/{invitation_id}", Access::User, route(&ConnectionRoutes::respond))
      .add("PUT", "/invitations/{invitation_id}/resend", Access::User, route(&ConnectionRoutes::resend))
      .add("DELETE", "/invitations/{invitation_id}", Access::User, route(&ConnectionRoutes::revoke));
}

void welcome_account(ServiceContext& context, std::string_view user_id, std::string_view mobile_number) {
  // Connecting to support and claiming invitations to the number happen in one transaction, so
  // either both take effect or neither does.
  const std::vector<InvitationRow> claimed = context.store.transaction([&] {
    connect(context.store, context.clock, kSupportUserId, user_id);
    return claim_invitations(context.store, context.clock, user_id, mobile_number);
  });
  // The senders' lists now show the account behind the number.
  for (const InvitationRow& row : claimed) {
    // Each sender's list gets an updated view of the claimed invitation.
    context.events.publish({row.from_user_id}, "new-invitation-resent",
                           invitation_json(context.store, row, row.from_user_id));
  }
}

void forget_account_links(ServiceContext& context, std::string_view user_id) {
  context.store.transaction([&] {
    // Every connection is removed, with its workspaces and events, and every invitation sent or
    // received is ended, all within one transaction.
    for (const ConnectionRow& row : connections_of(context.store, user_id)) disconnect(context, row);
    for (const InvitationRow& row : invitations_involving(context.store, user_id)) {
      end_invitation(context.store, row.invitation_id);
      publish_removed(context, row);
    }
  });
}

void admit_lookup(ServiceContext& context, std::string_view user_id, std::string_view number) {
  // Uses the same admit_number check that invite applies, answered here with its own 429 code.
  if (!admit_number(context.store, context.clock, user_id, number)) {
    throw ApiError(429, "too-many-lookups", "You have looked up too many numbers. Please try again in an hour.");
  }
}

}  // namespace talvo::people
