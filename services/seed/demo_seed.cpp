#include "seed/demo_seed.hpp"

#include "people/users.hpp"
#include "seed/demo_photo.hpp"

namespace talvo {

void seed_demo(ServiceContext& context) {
  Store& store = context.store;
  store.transaction([&] {
    for (const DemoUser& demo : kDemoUsers) {
      if (people::user_id_for_number(store, demo.mobile_number)) continue;
      people::NewUser user;
      user.user_id = demo.user_id;
      user.mobile_number = demo.mobile_number;
      user.first_name = demo.first_name;
      user.last_name = demo.last_name;
      user.company_name = demo.company_name;
      user.tos_version = people::kCurrentTermsVersion;
      people::create_user(store, context.clock, user);
      if (demo.has_photo) {
        people::store_photo(store, context.clock, demo.user_id, "image/png", seed::demo_profile_photo_png());
      }
    }
  });
}

}  // namespace talvo
