#include "people/people_service.hpp"

namespace talvo {

void migrate_people(Store& store) {
  store.migrate("people", {R"sql(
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
  )sql"});
}

void register_people_routes(Router&, ServiceContext&) {}

}  // namespace talvo
