/*
 * Stores pending invitations and the pending direct workspace each one owns, found by the
 * invitation id as text, and turns them into the JSON the invitation lists answer. An invitation
 * is created together with its workspace and may be texted to the number through the SMS outbox.
 * It is claimed when the number signs up, and it ends through end_invitation or accept_invitation;
 * accept_invitation hands the workspace to the new connection through connect. Each change runs in
 * one store transaction. admit_number and admit_send keep rolling-hour tallies in their own tables
 * and prune expired rows on each call.
 */
#include "people/invitations.hpp"

#include <iostream>

#include "core/http.hpp"
#include "people/connections.hpp"
#include "people/sms_outbox.hpp"
#include "people/users.hpp"
#include "workspaces/direct_workspaces.hpp"

namespace talvo::people {
namespace {

using nlohmann::json;

// The column order is the one read_invitation reads by index; changing one means changing the
// other.
constexpr std::string_view kColumns =
    "invitation_id, from_user_id, to_user_id, mobile_number, first_name, last_name, date_created, date_sent";

InvitationRow read_invitation(const Statement& s) {
  return {s.integer(0),       s.text(1),          s.optional_text(2), s.text(3),
          s.optional_text(4), s.optional_text(5), s.text(6),          s.text(7)};
}

// condition is pasted into the SQL and must refer to its value only as ?1. Rows come newest first.
std::vector<InvitationRow> invitations_where(Store& store, std::string_view condition, std::string_view value) {
  std::vector<InvitationRow> out;
  Statement s = store.prepare(std::string("SELECT ") + std::string(kColumns) + " FROM invitations WHERE " +
                              std::string(condition) + " ORDER BY invitation_id DESC");
  s.bind(1, value);
  while (s.step()) out.push_back(read_invitation(s));
  return out;
}

// An unset name becomes an empty string, not JSON null.
json text_or_empty(const std::optional<std::string>& text) { return text.value_or(""); }

// The other party as the invitation lists show it.
json party_json(const json& profile) {
  // company_name is given twice, as company_name and as company. Every key must be in profile,
  // since at throws on a missing one.
  return {{"user_id", profile.at("user_id")},
          {"first_name", profile.at("first_name")},
          {"last_name", profile.at("last_name")},
          {"mobile_number", profile.at("mobile_number")},
          {"company_name", profile.at("company_name")},
          {"company", profile.at("company_name")},
          {"has_profile_photo", profile.at("has_profile_photo")},
          {"role_id", profile.at("role_id")}};
}

json names_json(const json& party) {
  return {{"user_id", party.at("user_id")}, {"first_name", party.at("first_name")}, {"last_name", party.at("last_name")}};
}

}  // namespace

std::optional<InvitationRow> find_invitation(Store& store, std::int64_t invitation_id) {
  Statement s = store.prepare(std::string("SELECT ") + std::string(kColumns) + " FROM invitations WHERE invitation_id = ?1");
  s.bind(1, invitation_id);
  if (!s.step()) return std::nullopt;
  return read_invitation(s);
}

std::vector<InvitationRow> invitations_involving(Store& store, std::string_view user_id) {
  return invitations_where(store, "from_user_id = ?1 OR to_user_id = ?1", user_id);
}

std::optional<InvitationRow> pending_between(Store& store, std::string_view from_user,
                                             const std::optional<std::string>& to_user, std::string_view to_number) {
  // Three matches: this sender to the same number, this sender to the account, or that account
  // back to this sender. The oldest match wins.
  Statement s = store.prepare(std::string("SELECT ") + std::string(kColumns) +
                              " FROM invitations WHERE (from_user_id = ?1 AND (mobile_number = ?3 OR to_user_id = ?2)) "
                              "OR (from_user_id = ?2 AND to_user_id = ?1) ORDER BY invitation_id LIMIT 1");
  s.bind(1, from_user).bind(2, to_user).bind(3, to_number);
  if (!s.step()) return std::nullopt;
  return read_invitation(s);
}

InvitationRow create_invitation(Store& store, const Clock& clock, InvitationRow row) {
  return store.transaction([&] {
    // date_sent starts equal to date_created; both bind ?6.
    row.date_created = iso8601(clock.now());
    row.date_sent = row.date_created;
    store
        .prepare(
            "INSERT INTO invitations (from_user_id, to_user_id, mobile_number, first_name, last_name, date_created, "
            "date_sent) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)")
        .bind(1, row.from_user_id)
        .bind(2, row.to_user_id)
        .bind(3, row.mobile_number)
        .bind(4, row.first_name)
        .bind(5, row.last_name)
        .bind(6, row.date_created)
        .run();
    row.invitation_id = store.last_insert_rowid();
    // The pending workspace is keyed by the invitation id, so it can only be made after the insert
    // gives that id. to_user_id may still be unset here.
    workspaces::create_pending_direct_workspace(store, clock, row.from_user_id, row.to_user_id,
                                                std::to_string(row.invitation_id));
    return row;
  });
}

std::string invitation_text(Store& store, const Config& config, const InvitationRow& row) {
  const auto sender = profile_record(store, row.from_user_id);
  std::string text;
  // Without a sender profile, the text starts straight with the invitation words and has no name
  // line.
  if (sender) {
    text = sender->at("first_name").get<std::string>() + " " + sender->at("last_name").get<std::string>() +
           " invited you to connect on TALVO.\n\n";
  }
  // The same words the inviting client offers to copy.
  text += "I'm inviting you to install TALVO.\n\nThis is a product I trust, if you have questions get in touch with me.";
  text += "\n\niOS: " + config.ios_invitation_link + " \n\nAndroid: " + config.android_invitation_link;
  return text;
}

void text_invitation(Store& store, const Clock& clock, const Config& config, const InvitationRow& row) {
  const std::filesystem::path& outbox = config.sms_outbox;
  const json line = {{"mobile_number", row.mobile_number},
                     {"text", invitation_text(store, config, row)},
                     {"invitation_id", row.invitation_id},
                     {"at", iso8601(clock.now())}};
  // A failed append is logged and thrown as a 400, and nothing is logged as texted.
  if (!append_to_outbox(outbox, line)) {
    std::cerr << "cannot append to the SMS outbox " << outbox << '\n';
    throw ApiError(400, "invitation-failed-to-send", "The invitation could not be texted.");
  }
  std::cerr << "[sms] invitation " << row.invitation_id << " texted to " << row.mobile_number << std::endl;
}

std::optional<std::string> end_invitation(Store& store, std::int64_t invitation_id) {
  return store.transaction([&]() -> std::optional<std::string> {
    // The workspace is looked up before the row goes. An invitation without one still has its row
    // deleted and answers nullopt.
    const auto pending = workspaces::pending_workspace_of(store, std::to_string(invitation_id));
    if (pending) workspaces::delete_workspace(store, pending->workspace_id);
    store.prepare("DELETE FROM invitations WHERE invitation_id = ?1").bind(1, invitation_id).run();
    if (!pending) return std::nullopt;
    return pending->workspace_id;
  });
}

std::int64_t accept_invitation(Store& store, const Clock& clock, const InvitationRow& row) {
  return store.transaction([&] {
    const auto pending = workspaces::pending_workspace_of(store, std::to_string(row.invitation_id));
    // to_user_id must be set: the invitation has to be claimed by an account before it can be
    // accepted.
    const bool connected_before = connection_between(store, row.from_user_id, *row.to_user_id).has_value();
    // The pending workspace is handed over only when the pair was not yet connected. Otherwise
    // connect answers the existing connection and the pending workspace is deleted just below, so
    // no second workspace is tied to the pair.
    const std::int64_t connection_id =
        connect(store, clock, row.from_user_id, *row.to_user_id,
                pending && !connected_before ? std::optional(pending->workspace_id) : std::nullopt);
    if (pending && connected_before) workspaces::delete_workspace(store, pending->workspace_id);
    store.prepare("DELETE FROM invitations WHERE invitation_id = ?1").bind(1, row.invitation_id).run();
    return connection_id;
  });
}

std::vector<InvitationRow> claim_invitations(Store& store, const Clock& clock, std::string_view user_id,
                                             std::string_view mobile_number) {
  return store.transaction([&] {
    std::vector<InvitationRow> claimed;
    // Only rows still without an account are taken, so rows already claimed are not taken again.
    for (InvitationRow& row : invitations_where(store, "mobile_number = ?1 AND to_user_id IS NULL", mobile_number)) {
      // A user's own invitations to its own number are skipped and stay unclaimed.
      if (row.from_user_id == user_id) continue;
      store.prepare("UPDATE invitations SET to_user_id = ?2 WHERE invitation_id = ?1")
          .bind(1, row.invitation_id)
          .bind(2, user_id)
          .run();
      if (const auto pending = workspaces::pending_workspace_of(store, std::to_string(row.invitation_id))) {
        workspaces::add_member(store, clock, pending->workspace_id, user_id);
      }
      // The returned rows carry the new to_user_id, so callers can notify each sender without
      // reading the rows again.
      row.to_user_id = std::string(user_id);
      claimed.push_back(std::move(row));
    }
    return claimed;
  });
}

json invitation_json(Store& store, const InvitationRow& row, std::string_view viewer) {
  const auto sender = profile_record(store, row.from_user_id);
  const auto receiver = row.to_user_id ? profile_record(store, *row.to_user_id) : std::nullopt;
  // With no sender profile, from holds only the user_id, and from_user below is that same stub.
  const json from = sender ? party_json(*sender) : json{{"user_id", row.from_user_id}};
  // Until the number has an account, the receiver is known by the name the sender gave.
  const json to = receiver ? party_json(*receiver)
                           : json{{"user_id", nullptr},
                                  {"first_name", text_or_empty(row.first_name)},
                                  {"last_name", text_or_empty(row.last_name)},
                                  {"mobile_number", row.mobile_number},
                                  {"company_name", ""},
                                  {"company", ""},
                                  {"has_profile_photo", false},
                                  {"role_id", 1}};
  // The sender sees the receiver as user; anyone else, the receiver included, sees the sender.
  json record = {
      {"invitation_id", row.invitation_id},
      {"user", viewer == row.from_user_id ? to : from},
      {"mobile_number", row.mobile_number},
      {"from_user_id", row.from_user_id},
      {"from_user", sender ? names_json(from) : from},
      {"to_user", names_json(to)},
      {"date_created", row.date_created},
      {"date_sent", row.date_sent},
  };
  // to_user_id is present only once the number has an account; before that the key is absent, not
  // null.
  if (row.to_user_id) record["to_user_id"] = *row.to_user_id;
  return record;
}

json invitations_json(Store& store, std::string_view viewer) {
  json sent = json::array();
  json received = json::array();
  // Sent and received are read separately, each newest first by invitation id.
  for (const InvitationRow& row : invitations_where(store, "from_user_id = ?1", viewer)) {
    sent.push_back(invitation_json(store, row, viewer));
  }
  for (const InvitationRow& row : invitations_where(store, "to_user_id = ?1", viewer)) {
    received.push_back(invitation_json(store, row, viewer));
  }
  return {{"sent", std::move(sent)}, {"received", std::move(received)}};
}

bool admit_number(Store& store, const Clock& clock, std::string_view user_id, std::string_view number) {
  const std::int64_t now = clock.unix_seconds();
  return store.transaction([&] {
    // Drops this user's entries that are an hour old or older: with now at 10000, a row used at
    // 6400 goes and one used at 6401 stays.
    store.prepare("DELETE FROM invitation_numbers WHERE user_id = ?1 AND used_at <= ?2")
        .bind(1, user_id)
        .bind(2, now - kLimitWindow.count())
        .run();
    Statement counted = store.prepare(
        "SELECT EXISTS (SELECT 1 FROM invitation_numbers WHERE user_id = ?1 AND mobile_number = ?2), "
        "(SELECT COUNT(*) FROM invitation_numbers WHERE user_id = ?1)");
    counted.bind(1, user_id).bind(2, number);
    counted.step();
    // A number already counted within the hour is admitted again without a new row. Its used_at is
    // not refreshed, so it leaves the tally one hour after it was first counted.
    if (counted.integer(0) != 0) return true;
    // With 20 distinct numbers counted, a 21st is refused while the earlier 20 are still admitted.
    if (counted.integer(1) >= kNumbersPerHour) return false;
    store.prepare("INSERT INTO invitation_numbers (user_id, mobile_number, used_at) VALUES (?1, ?2, ?3)")
        .bind(1, user_id)
        .bind(2, number)
        .bind(3, now)
        .run();
    return true;
  });
}

bool admit_send(Store& store, const Clock& clock, std::string_view user_id, std::string_view number) {
  const std::int64_t now = clock.unix_seconds();
  return store.transaction([&] {
    store.prepare("DELETE FROM invitation_sends WHERE user_id = ?1 AND sent_at <= ?2")
        .bind(1, user_id)
        .bind(2, now - kLimitWindow.count())
        .run();
    Statement count = store.prepare("SELECT COUNT(*) FROM invitation_sends WHERE user_id = ?1 AND mobile_number = ?2");
    count.bind(1, user_id).bind(2, number);
    count.step();
    // The limit is the first send plus kResendsPerHour: with 4 sends to this number within the
    // hour, a fifth is refused and nothing is recorded.
    if (count.integer(0) >= 1 + kResendsPerHour) return false;
    store.prepare("INSERT INTO invitation_sends (user_id, mobile_number, sent_at) VALUES (?1, ?2, ?3)")
        .bind(1, user_id)
        .bind(2, number)
        .bind(3, now)
        .run();
    return true;
  });
}

}  // namespace talvo::people
