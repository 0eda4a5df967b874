#include "passwords/password_service.hpp"

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records.hpp"
#include "core/validate.hpp"
#include "passwords/password_cipher.hpp"

namespace talvo {
namespace {

using nlohmann::json;
using passwords::encrypt_password;

constexpr std::size_t kMaxFieldBytes = 64 << 10;
// Imports send whole spreadsheets at once.
constexpr std::size_t kMaxEntriesPerRequest = 5000;
constexpr std::size_t kCreateBodyLimit = 16 << 20;

struct Entry {
  std::string password_id;
  std::string user_id;
  std::optional<std::string> client_id;  // the client-made id it was first sent under
  std::optional<std::string> name;
  std::optional<std::string> website_url;
  std::optional<std::string> user_name;
  std::optional<std::string> password;  // cipher text, as the client sent it
  std::optional<std::string> password_notes;
  std::string date_created;
  std::optional<std::string> date_last_updated;
};

// Built-in entries (examples, demo content) in plain text; an empty text is left out.
struct Example {
  const char* name;
  const char* website_url;
  const char* user_name;
  const char* password;
  const char* notes;
};

struct TextField {
  const char* name;
  std::optional<std::string> Entry::*member;
};

constexpr TextField kTextFields[] = {
    {"name", &Entry::name},
    {"website_url", &Entry::website_url},
    {"user_name", &Entry::user_name},
    {"password", &Entry::password},
    {"password_notes", &Entry::password_notes},
};

constexpr std::string_view kColumns =
    "password_id, user_id, name, website_url, user_name, password, password_notes, date_created, date_last_updated, "
    "client_id";

Entry read_entry(const Statement& s) {
  Entry entry;
  entry.password_id = s.text(0);
  entry.user_id = s.text(1);
  for (int i = 0; const TextField& field : kTextFields) entry.*field.member = s.optional_text(2 + i++);
  entry.date_created = s.text(7);
  entry.date_last_updated = s.optional_text(8);
  entry.client_id = s.optional_text(9);
  return entry;
}

// Texts that were never given are left out, except the two that the clients read as null when
// empty (the password and the notes). `client_id` tells the owner's clients which entry, shown
// under that id until the service had it, this one is: the hub may announce it before the create's
// answer arrives, or a restart may find it in the list before the resent create is answered.
json entry_json(const Entry& entry) {
  json out = {{"password_id", entry.password_id}, {"date_created", entry.date_created}};
  for (const TextField& field : kTextFields) {
    const auto& value = entry.*field.member;
    const bool nullable = field.member == &Entry::password || field.member == &Entry::password_notes;
    if (value || nullable) out[field.name] = json_or_null(value);
  }
  if (entry.date_last_updated) out["date_last_updated"] = *entry.date_last_updated;
  if (entry.client_id) out["client_id"] = *entry.client_id;
  return out;
}

// A `password_id` the client made for an entry it created offline pairs the entry with the one
// stored under it, so a resent create stores nothing new. The all-zero UUID is nobody's own key;
// any other id (a service id, an id copied from someone else's entry) pairs with nothing.
std::optional<std::string> create_key(const json& item) {
  const auto it = item.find("password_id");
  if (it == item.end() || !it->is_string()) return std::nullopt;
  const std::string& id = it->get_ref<const std::string&>();
  if (!is_client_made_id(id) || id == "00000000-0000-0000-0000-000000000000") return std::nullopt;
  return id;
}

// Present fields of `object` replace those of `entry`; null clears one. The import path names
// the notes `notes`, every other path `password_notes`.
void apply_fields(const json& object, Entry& entry) {
  for (const TextField& field : kTextFields) {
    auto it = object.find(field.name);
    if (it == object.end() && field.member == &Entry::password_notes) it = object.find("notes");
    if (it != object.end()) entry.*field.member = text_or_null(*it, field.name, kMaxFieldBytes);
  }
}

class PasswordRoutes {
 public:
  explicit PasswordRoutes(ServiceContext& context) : context_(context), store_(context.store) {}

  // The i-th answer is the entry the i-th one created, or the one stored under its client-made id
  // before. Nothing is stored when any entry is refused; the refusal names it by `index`.
  Response create(RequestContext& call) {
    const json& body = call.body_json();
    if (!body.is_array()) throw_invalid_request("The request body must be a list of password entries.");
    if (body.size() > kMaxEntriesPerRequest) {
      throw ApiError(413, "payload-too-large", "At most 5000 password entries can be created at once.");
    }
    std::vector<Entry> entries;
    entries.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
      try {
        const json& item = body[i];
        if (!item.is_object()) throw_invalid_request("Each password entry must be an object.");
        // Whatever else `password_id` says (null, a service id, the id of an entry shared by
        // someone else), the entry is a new one of the caller's.
        Entry entry = new_entry(call.user_id());
        entry.client_id = create_key(item);
        apply_fields(item, entry);
        entries.push_back(std::move(entry));
      } catch (const ApiError& error) {
        throw ApiError(error.status(), error.code(), "Entry " + std::to_string(i) + ": " + error.what(),
                       json{{"index", i}});
      }
    }
    return Response::json(200, add(call.user_id(), entries));
  }

  Response onboard(RequestContext& call) {
    static constexpr Example kExamples[] = {
        {"Email", "https://mail.example.com", "you@example.com", "Sample-Mail-42!",
         "An example entry: open it, then edit or delete it."},
        {"Online Banking", "https://bank.example.com", "your.name", "Sample-Bank-7#",
         "Keep the answers to your security questions here too."},
        {"Streaming", "https://tv.example.com", "family@example.com", "Sample-TV-2024",
         "Shared with the family: share it into a conversation from here."},
    };
    return Response::json(200, add(call.user_id(), from_examples(call.user_id(), kExamples)));
  }

  Response list(RequestContext& call) {
    Statement s = store_.prepare("SELECT " + std::string(kColumns) + " FROM passwords WHERE user_id = ?1 ORDER BY rowid");
    s.bind(1, call.user_id());
    json out = json::array();
    while (s.step()) out.push_back(entry_json(read_entry(s)));
    return Response::json(200, out);
  }

  Response get(RequestContext& call) { return Response::json(200, entry_json(require_own(call))); }

  Response update(RequestContext& call) {
    const json& body = call.json();
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object()) throw_invalid_request("The field `data` must be an object.");
    Entry entry = require_own(call);
    apply_fields(*data, entry);
    entry.date_last_updated = now();
    store_
        .prepare(
            "UPDATE passwords SET name = ?2, website_url = ?3, user_name = ?4, password = ?5, password_notes = ?6, "
            "date_last_updated = ?7 WHERE password_id = ?1")
        .bind(1, entry.password_id)
        .bind(2, entry.name)
        .bind(3, entry.website_url)
        .bind(4, entry.user_name)
        .bind(5, entry.password)
        .bind(6, entry.password_notes)
        .bind(7, entry.date_last_updated)
        .run();
    const json record = entry_json(entry);
    context_.events.publish({call.user_id()}, "password-updated", record);
    return Response::json(200, record);
  }

  Response remove(RequestContext& call) {
    const Entry entry = require_own(call);
    store_.prepare("DELETE FROM passwords WHERE password_id = ?1").bind(1, entry.password_id).run();
    const json removed = {{"password_id", entry.password_id}};
    context_.events.publish({call.user_id()}, "password-deleted", removed);
    return Response::json(200, removed);
  }

  // Stores `entries` in one transaction and announces the new ones; one record per entry: the
  // stored one, or the one stored under its client id before.
  json add(const std::string& user_id, const std::vector<Entry>& entries) {
    json answers = json::array();
    json created = json::array();
    store_.transaction([&] {
      for (const Entry& entry : entries) {
        if (entry.client_id) {
          if (auto stored = find_by_client_id(user_id, *entry.client_id)) {
            answers.push_back(entry_json(*stored));
            continue;
          }
        }
        store_
            .prepare("INSERT INTO passwords (" + std::string(kColumns) +
                     ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
            .bind(1, entry.password_id)
            .bind(2, entry.user_id)
            .bind(3, entry.name)
            .bind(4, entry.website_url)
            .bind(5, entry.user_name)
            .bind(6, entry.password)
            .bind(7, entry.password_notes)
            .bind(8, entry.date_created)
            .bind(9, entry.date_last_updated)
            .bind(10, entry.client_id)
            .run();
        created.push_back(entry_json(entry));
        answers.push_back(created.back());
      }
    });
    if (!created.empty()) context_.events.publish({user_id}, "password-created", created);
    return answers;
  }

  [[nodiscard]] bool has_entries(const std::string& user_id) {
    Statement s = store_.prepare("SELECT 1 FROM passwords WHERE user_id = ?1 LIMIT 1");
    s.bind(1, user_id);
    return s.step();
  }

  // New entries of the user, their passwords enciphered with the configured passphrase.
  [[nodiscard]] std::vector<Entry> from_examples(const std::string& user_id, std::span<const Example> examples) const {
    auto text = [](const char* value) { return *value ? std::optional<std::string>(value) : std::nullopt; };
    std::vector<Entry> entries;
    for (const Example& example : examples) {
      Entry entry = new_entry(user_id);
      entry.name = text(example.name);
      entry.website_url = text(example.website_url);
      entry.user_name = text(example.user_name);
      if (*example.password) entry.password = encrypt_password(example.password, context_.config.password_passphrase);
      entry.password_notes = text(example.notes);
      entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  [[nodiscard]] Entry new_entry(const std::string& user_id) const {
    Entry entry;
    entry.password_id = new_record_id();
    entry.user_id = user_id;
    entry.date_created = now();
    return entry;
  }

  [[nodiscard]] std::string now() const { return iso8601(context_.clock.now()); }

  std::optional<Entry> find_by_client_id(const std::string& user_id, const std::string& client_id) {
    Statement s =
        store_.prepare("SELECT " + std::string(kColumns) + " FROM passwords WHERE user_id = ?1 AND client_id = ?2");
    s.bind(1, user_id).bind(2, client_id);
    if (!s.step()) return std::nullopt;
    return read_entry(s);
  }

  // The caller's entry named by the path. Someone else's answers as an unknown one does, so that
  // an id tells nothing about whether it exists.
  Entry require_own(RequestContext& call) {
    Statement s =
        store_.prepare("SELECT " + std::string(kColumns) + " FROM passwords WHERE password_id = ?1 AND user_id = ?2");
    s.bind(1, call.param("password_id")).bind(2, call.user_id());
    if (!s.step()) throw ApiError(404, "password-not-found", "There is no such password entry.");
    return read_entry(s);
  }

  ServiceContext& context_;
  Store& store_;
};

}  // namespace

std::optional<json> own_password_record(Store& store, std::string_view password_id, std::string_view user_id) {
  Statement s =
      store.prepare("SELECT " + std::string(kColumns) + " FROM passwords WHERE password_id = ?1 AND user_id = ?2");
  s.bind(1, password_id).bind(2, user_id);
  if (!s.step()) return std::nullopt;
  // The copy others see: the client-made id is the owner's own bookkeeping.
  json record = entry_json(read_entry(s));
  record.erase("client_id");
  return record;
}

void migrate_passwords(Store& store) {
  store.migrate("passwords", {
      R"sql(
        CREATE TABLE passwords (
          password_id TEXT PRIMARY KEY,
          user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
          name TEXT,
          website_url TEXT,
          user_name TEXT,
          password TEXT,
          password_notes TEXT,
          date_created TEXT NOT NULL,
          date_last_updated TEXT
        );
        CREATE INDEX passwords_by_user ON passwords(user_id);
      )sql",
      // Entries created offline are paired with their client-made id (NULL ids do not collide).
      R"sql(
        ALTER TABLE passwords ADD COLUMN client_id TEXT;
        CREATE UNIQUE INDEX passwords_by_client_id ON passwords(user_id, client_id);
      )sql",
  });
}

void register_password_routes(Router& router, ServiceContext& context) {
  auto route = member_handlers(std::make_shared<PasswordRoutes>(context));
  router.under("/passwords")
      .add("POST", "/passwords", Access::User, route(&PasswordRoutes::create), kCreateBodyLimit)
      .add("POST", "/passwords/onboard", Access::User, route(&PasswordRoutes::onboard))
      .add("GET", "/passwords", Access::User, route(&PasswordRoutes::list))
      .add("GET", "/passwords/{password_id}", Access::User, route(&PasswordRoutes::get))
      .add("PUT", "/passwords/{password_id}", Access::User, route(&PasswordRoutes::update))
      .add("DELETE", "/passwords/{password_id}", Access::User, route(&PasswordRoutes::remove));
}

void seed_passwords_demo(ServiceContext& context, const std::string& user_id) {
  PasswordRoutes routes(context);
  if (routes.has_entries(user_id)) return;
  static constexpr Example kDemo[] = {
      {"Home Wi-Fi", "", "Stone-Home-5G", "meadow-lantern-88", "Router in the hall cupboard; guest network: Stone-Guest."},
      {"City Utilities", "https://utilities.example.com", "household@example.com", "Pay-Bills-2026!",
       "Account number 4417-220, billed on the 3rd."},
      {"Pharmacy Portal", "www.pharmacy.example.com/login", "family.rx", "Refill#Ready42", ""},
      {"Insurance", "https://insure.example.com", "policy-88127", "Cover-All-9$", "Policy renews every March."},
  };
  (void)routes.add(user_id, routes.from_examples(user_id, kDemo));
}

}  // namespace talvo
