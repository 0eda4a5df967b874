/*
 * Seeds the demo accounts and invitations inside one store transaction, so either every missing
 * row is created or none is. create_missing runs for every demo user and contact before any
 * invitation, because the invitations name those accounts. Each helper checks existing state
 * first, so a repeated run adds nothing.
 */
#include "seed/demo_seed.hpp"

#include "people/connections.hpp"
#include "people/invitations.hpp"
#include "people/users.hpp"
#include "seed/demo_photo.hpp"

namespace talvo {
namespace {

void create_missing(ServiceContext& context, const DemoUser& demo) {
  Store& store = context.store;
  // Existence is judged by mobile number, not by user_id. An account holding the demo number under
  // another id counts as present and is left unchanged.
  if (people::user_id_for_number(store, demo.mobile_number)) return;
  people::NewUser user;
  user.user_id = demo.user_id;
  user.mobile_number = demo.mobile_number;
  user.first_name = demo.first_name;
  user.last_name = demo.last_name;
  user.company_name = demo.company_name;
  user.tos_version = people::kCurrentTermsVersion;
  people::create_user(store, context.clock, user);
  // Only entries with has_photo get the generated PNG, stored as image/png.
  if (demo.has_photo) {
    people::store_photo(store, context.clock, demo.user_id, "image/png", seed::demo_profile_photo_png());
  }
}

void invite_unless_linked(ServiceContext& context, const DemoUser& from, std::optional<std::string> to_user,
                          std::string_view number, std::string_view first_name, std::string_view last_name) {
  Store& store = context.store;
  const std::string sender(from.user_id);
  // An existing connection blocks the invitation only when there is a recipient account. For a
  // bare number, only pending invitations are checked.
  if (to_user && people::connection_between(store, sender, *to_user)) return;
  // A pending invitation between the sender and the account or number, as found by
  // pending_between, also prevents a duplicate.
  if (people::pending_between(store, sender, to_user, number)) return;
  people::InvitationRow row;
  row.from_user_id = sender;
  // nullopt leaves the invitation addressed to the mobile number alone.
  row.to_user_id = std::move(to_user);
  row.mobile_number = std::string(number);
  row.first_name = std::string(first_name);
  row.last_name = std::string(last_name);
  people::create_invitation(store, context.clock, row);
}

}  // namespace

void seed_demo(ServiceContext& context) {
  context.store.transaction([&] {
    for (const DemoUser& demo : kDemoUsers) create_missing(context, demo);
    for (const DemoUser& demo : kDemoContacts) create_missing(context, demo);
    const DemoUser& avery = kDemoUsers[0];
    const DemoUser& morgan = kDemoUsers[2];
    const DemoUser& riley = kDemoContacts[0];
    const DemoUser& casey = kDemoContacts[1];
    // kDemoContacts[0] invites kDemoUsers[2]. The next two invitations come from kDemoUsers[0]:
    // one to kDemoContacts[1], one to kDemoInvitedNumber with no account.
    invite_unless_linked(context, riley, std::string(morgan.user_id), morgan.mobile_number, morgan.first_name,
                         morgan.last_name);
    invite_unless_linked(context, avery, std::string(casey.user_id), casey.mobile_number, casey.first_name,
                         casey.last_name);
    invite_unless_linked(context, avery, std::nullopt, kDemoInvitedNumber, "Sam", "Rivera");
  });
}

}  // namespace talvo
