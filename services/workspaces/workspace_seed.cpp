/*
 * Fills the store once with demo conversations: a direct conversation for each pair of the first
 * three demo users, and a group of every demo user owned by the first. Each message is timed back
 * from the clock's now, so the demo always looks recent. All writes share one transaction, so a
 * failed seed leaves nothing behind. Each conversation ends with every member having read all but
 * its newest message.
 */
#include "core/records.hpp"
#include "people/connections.hpp"
#include "seed/demo_seed.hpp"
#include "workspaces/direct_workspaces.hpp"
#include "workspaces/workspace_records.hpp"
#include "workspaces/workspace_service.hpp"

namespace talvo {
namespace {

using namespace workspaces;

// One scripted message. `sender` indexes kDemoUsers and `minutes_ago` sets `date_sent` back from
// now, so a larger number is older: in a conversation given 180, 170 and 20, the 20 is newest.
struct DemoMessage {
  int sender;            // index into kDemoUsers
  int minutes_ago;
  std::string_view content;
};

// Stores a demo message with no attachments, delivered at the moment it was sent. insert_message
// leaves it unread for the other members until read_all_but_newest moves their bookmarks.
void post(ServiceContext& context, const WorkspaceRow& workspace, const DemoMessage& demo) {
  MessageRow message;
  message.message_id = new_record_id();
  message.workspace_id = workspace.workspace_id;
  message.sender_id = std::string(kDemoUsers[static_cast<std::size_t>(demo.sender)].user_id);
  message.content = std::string(demo.content);
  message.date_sent = iso8601(context.clock.now() - std::chrono::minutes(demo.minutes_ago));
  message.date_delivered = message.date_sent;
  insert_message(context.store, message, {});
}

// Everyone has read all but the newest message, so a fresh start shows one unread per conversation.
void read_all_but_newest(ServiceContext& context, const WorkspaceRow& workspace) {
  // latest_messages is newest first, so newest[1] is the second newest. For messages sent 180, 170
  // and 20 minutes ago it is the 170 one, which leaves only the 20-minute message unread.
  const std::vector<MessageRow> newest = latest_messages(context.store, workspace.workspace_id, 2);
  // With fewer than two messages no bookmark is set, so a lone message stays unread for everyone.
  if (newest.size() < 2) return;
  for (const std::string& member : member_ids(context.store, workspace.workspace_id)) {
    mark_read_through(context.store, member, newest[1]);
  }
}

}  // namespace

void seed_workspaces_demo(ServiceContext& context) {
  Store& store = context.store;
  const std::string first(kDemoUsers[0].user_id);
  // A connection between the first two demo users means the seed already ran. Returning here keeps
  // a restart from duplicating the conversations.
  if (people::connection_between(store, first, kDemoUsers[1].user_id)) return;
  struct Direct {
    int a, b;
    std::vector<DemoMessage> messages;
  };
  const Direct directs[] = {
      {0, 1,
       {{0, 180, "Hi Jordan, the plans for the lake house are in the vault."},
        {1, 170, "Thanks! I'll look tonight."},
        {1, 20, "The checklist we talked about: https://example.org/estate-planning-checklist"}}},
      {0, 2, {{2, 300, "Can you send me the insurance card before Friday?"}, {0, 290, "Done, it's in the Medical folder."}}},
      {1, 2, {{1, 90, "Are the visiting hours still the same?"}, {2, 60, "https://example.net/clinic/visiting-hours"}}},
  };
  // One transaction covers the connections, workspaces, messages and bookmarks.
  store.transaction([&] {
    for (const Direct& direct : directs) {
      const std::int64_t connection_id =
          people::connect(store, context.clock, kDemoUsers[static_cast<std::size_t>(direct.a)].user_id,
                          kDemoUsers[static_cast<std::size_t>(direct.b)].user_id);
      // The direct conversation is looked up by the new connection's id, given as text.
      const WorkspaceRow row = *connection_workspace_of(store, std::to_string(connection_id));
      for (const DemoMessage& message : direct.messages) post(context, row, message);
      read_all_but_newest(context, row);
    }
    // Fields in order: a new id, the name, not direct, not read-only, owned by the first demo
    // user, no connection, no invitation, created a day ago. `archived` keeps its default of
    // false.
    WorkspaceRow group{new_record_id(), "Family Office Planning", false, false, first, std::nullopt, std::nullopt,
                       iso8601(context.clock.now() - std::chrono::hours(24))};
    insert_workspace(store, group);
    // Every demo user is added, the owner included; insert_workspace adds no members by itself.
    for (const DemoUser& user : kDemoUsers) add_member(store, context.clock, group.workspace_id, user.user_id);
    for (const DemoMessage& message : {DemoMessage{0, 240, "Welcome, everyone: this group is for the quarterly review."},
                                       DemoMessage{1, 200, "Agenda draft is ready, I'll share it here."},
                                       DemoMessage{2, 45, "Works for me. Tuesday at 10?"}}) {
      post(context, group, message);
    }
    read_all_but_newest(context, group);
  });
}

}  // namespace talvo
