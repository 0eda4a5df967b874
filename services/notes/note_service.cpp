#include "notes/note_service.hpp"

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records.hpp"
#include "core/validate.hpp"
#include "notes/note_examples.hpp"

namespace talvo {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxNameBytes = 64 << 10;
// A long note with marks (a big paste, say) is several MiB of JSON text; the body adds the
// escaping of its quotes, about one in four of its characters.
constexpr std::size_t kMaxContentBytes = 16 << 20;
constexpr std::size_t kNoteBodyLimit = 40 << 20;

struct Note {
  std::string note_id;
  std::string user_id;
  std::optional<std::string> client_id;  // the client-made id it was first sent under
  std::optional<std::string> name;
  std::optional<std::string> content;
  std::string date_created;
  std::optional<std::string> date_last_updated;
};

constexpr std::string_view kColumns = "note_id, user_id, client_id, name, content, date_created, date_last_updated";

Note read_note(const Statement& s) {
  return {s.text(0), s.text(1), s.optional_text(2), s.optional_text(3), s.optional_text(4), s.text(5),
          s.optional_text(6)};
}

// `client_id` tells the owner's clients which note, shown under that id until the service had it,
// this one is (the hub may announce it before the save's answer arrives).
json note_json(const Note& note) {
  json out = {{"note_id", note.note_id},
              {"name", json_or_null(note.name)},
              {"content", json_or_null(note.content)},
              {"date_created", note.date_created},
              {"date_last_updated", json_or_null(note.date_last_updated)},
              {"user_id", note.user_id},
              {"description", "Available"}};
  if (note.client_id) out["client_id"] = *note.client_id;
  return out;
}

// When `field` is in the body, sets `target` to its text or null (see text_or_null). False when
// the body has no such field.
bool take_text(const json& body, const char* field, std::size_t limit, std::optional<std::string>& target) {
  const auto it = body.find(field);
  if (it == body.end()) return false;
  target = text_or_null(*it, field, limit);
  return true;
}

void take_note_fields(const json& body, Note& note) {
  (void)take_text(body, "name", kMaxNameBytes, note.name);
  (void)take_text(body, "content", kMaxContentBytes, note.content);
}

class NoteRoutes {
 public:
  explicit NoteRoutes(ServiceContext& context) : context_(context), store_(context.store) {}

  // Creates a note; under a client-made id that was sent before, updates the note made then.
  Response create(RequestContext& call) { return save(call, /*by_service_id=*/false); }

  // Updates the caller's note of that id, or stores the note when the id is client-made or absent.
  Response sync(RequestContext& call) { return save(call, /*by_service_id=*/true); }

  Response onboard(RequestContext& call) {
    json created = add_all(call.user_id(), notes::onboarding_notes());
    context_.events.publish({call.user_id()}, "notes-created", created);
    return Response::json(200, created);
  }

  Response list(RequestContext& call) {
    Statement s = store_.prepare("SELECT " + std::string(kColumns) +
                                 " FROM notes WHERE user_id = ?1 ORDER BY COALESCE(date_last_updated, date_created) DESC");
    s.bind(1, call.user_id());
    json out = json::array();
    while (s.step()) out.push_back(note_json(read_note(s)));
    return Response::json(200, out);
  }

  Response get(RequestContext& call) { return Response::json(200, note_json(require_own(call, call.param("note_id")))); }

  Response rename(RequestContext& call) { return change_one(call, "name", kMaxNameBytes, &Note::name); }

  Response rewrite(RequestContext& call) { return change_one(call, "content", kMaxContentBytes, &Note::content); }

  Response remove(RequestContext& call) {
    const Note note = require_own(call, call.param("note_id"));
    store_.prepare("DELETE FROM notes WHERE note_id = ?1").bind(1, note.note_id).run();
    const json removed = {{"note_id", note.note_id}};
    context_.events.publish({call.user_id()}, "note-deleted", removed);
    return Response::json(200, removed);
  }

  [[nodiscard]] bool has_notes(const std::string& user_id) {
    Statement s = store_.prepare("SELECT 1 FROM notes WHERE user_id = ?1 LIMIT 1");
    s.bind(1, user_id);
    return s.step();
  }

  json add_all(const std::string& user_id, const std::vector<notes::ExampleNote>& examples) {
    json created = json::array();
    store_.transaction([&] {
      for (const notes::ExampleNote& example : examples) {
        Note note = new_note(user_id, std::nullopt);
        note.name = example.name;
        note.content = example.content;
        insert(note);
        created.push_back(note_json(note));
      }
    });
    return created;
  }

 private:
  [[nodiscard]] std::string now() const { return iso8601(context_.clock.now()); }

  Response save(RequestContext& call, bool by_service_id) {
    const json& body = call.json();
    const std::optional<std::string> id = optional_string(body, "note_id");
    const bool client_made = id && is_client_made_id(*id);
    std::optional<Note> stored;
    if (id && by_service_id && !client_made) {
      stored = require_own(call, *id);
    } else if (client_made) {
      stored = find_by_client_id(call.user_id(), *id);
    }
    if (stored) {
      take_note_fields(body, *stored);
      return Response::json(200, update(*stored));
    }
    // A service id given to create is not the caller's to choose: the note gets a new one.
    Note note = new_note(call.user_id(), client_made ? id : std::nullopt);
    take_note_fields(body, note);
    insert(note);
    const json record = note_json(note);
    context_.events.publish({call.user_id()}, "note-created", record);
    return Response::json(200, record);
  }

  Response change_one(RequestContext& call, const char* field, std::size_t limit, std::optional<std::string> Note::*member) {
    Note note = require_own(call, call.param("note_id"));
    if (!take_text(call.json(), field, limit, note.*member)) {
      throw_invalid_request(std::string("The field `") + field + "` must be a text or null.");
    }
    return Response::json(200, update(note));
  }

  // Writes the note back as changed now and announces it; its record.
  json update(Note& note) {
    note.date_last_updated = now();
    store_.prepare("UPDATE notes SET name = ?2, content = ?3, date_last_updated = ?4 WHERE note_id = ?1")
        .bind(1, note.note_id)
        .bind(2, note.name)
        .bind(3, note.content)
        .bind(4, note.date_last_updated)
        .run();
    json record = note_json(note);
    context_.events.publish({note.user_id}, "note-updated", record);
    return record;
  }

  [[nodiscard]] Note new_note(const std::string& user_id, std::optional<std::string> client_id) const {
    Note note;
    note.note_id = new_record_id();
    note.user_id = user_id;
    note.client_id = std::move(client_id);
    note.date_created = now();
    return note;
  }

  void insert(const Note& note) {
    store_.prepare("INSERT INTO notes (" + std::string(kColumns) + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, note.note_id)
        .bind(2, note.user_id)
        .bind(3, note.client_id)
        .bind(4, note.name)
        .bind(5, note.content)
        .bind(6, note.date_created)
        .bind(7, note.date_last_updated)
        .run();
  }

  std::optional<Note> find_by_client_id(const std::string& user_id, const std::string& client_id) {
    Statement s = store_.prepare("SELECT " + std::string(kColumns) + " FROM notes WHERE user_id = ?1 AND client_id = ?2");
    s.bind(1, user_id).bind(2, client_id);
    if (!s.step()) return std::nullopt;
    return read_note(s);
  }

  // The caller's note of that id. Someone else's answers as an unknown one does, so that an id
  // tells nothing about whether it exists.
  Note require_own(RequestContext& call, const std::string& note_id) {
    Statement s = store_.prepare("SELECT " + std::string(kColumns) + " FROM notes WHERE note_id = ?1 AND user_id = ?2");
    s.bind(1, note_id).bind(2, call.user_id());
    if (!s.step()) throw ApiError(404, "note-not-found", "There is no such note.");
    return read_note(s);
  }

  ServiceContext& context_;
  Store& store_;
};

}  // namespace

std::optional<json> own_note_record(Store& store, std::string_view note_id, std::string_view user_id) {
  Statement s = store.prepare("SELECT " + std::string(kColumns) + " FROM notes WHERE note_id = ?1 AND user_id = ?2");
  s.bind(1, note_id).bind(2, user_id);
  if (!s.step()) return std::nullopt;
  // The copy others see: the client-made id is the owner's own bookkeeping.
  json record = note_json(read_note(s));
  record.erase("client_id");
  return record;
}

void migrate_notes(Store& store) {
  store.migrate("notes", {
      R"sql(
        CREATE TABLE notes (
          note_id TEXT PRIMARY KEY,
          user_id TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
          client_id TEXT,
          name TEXT,
          content TEXT,
          date_created TEXT NOT NULL,
          date_last_updated TEXT
        );
        -- Also the index of a user's notes; NULL client ids do not collide.
        CREATE UNIQUE INDEX notes_by_client_id ON notes(user_id, client_id);
      )sql",
  });
}

void register_note_routes(Router& router, ServiceContext& context) {
  auto route = member_handlers(std::make_shared<NoteRoutes>(context));
  router.under("/notes")
      .add("POST", "/notes", Access::User, route(&NoteRoutes::create), kNoteBodyLimit)
      .add("POST", "/notes/onboard", Access::User, route(&NoteRoutes::onboard))
      .add("POST", "/notes/sync", Access::User, route(&NoteRoutes::sync), kNoteBodyLimit)
      .add("GET", "/notes", Access::User, route(&NoteRoutes::list))
      .add("GET", "/notes/{note_id}", Access::User, route(&NoteRoutes::get))
      .add("PUT", "/notes/{note_id}/name", Access::User, route(&NoteRoutes::rename))
      .add("PUT", "/notes/{note_id}/content", Access::User, route(&NoteRoutes::rewrite), kNoteBodyLimit)
      .add("DELETE", "/notes/{note_id}", Access::User, route(&NoteRoutes::remove));
}

void seed_notes_demo(ServiceContext& context, const std::string& user_id) {
  NoteRoutes routes(context);
  if (!routes.has_notes(user_id)) (void)routes.add_all(user_id, notes::demo_notes());
}

}  // namespace talvo
