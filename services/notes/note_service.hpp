#pragma once
// Note service (/notes): rich-text notes. `content` is the client's document as JSON text, kept
// exactly as sent. Notes made offline arrive under a client-made id; the service stores them under
// its own and remembers the pair, so a resent save updates the same note instead of adding one.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/router.hpp"
#include "core/service_context.hpp"

namespace talvo {

// Runs after migrate_people (its rows reference users).
void migrate_notes(Store& store);
void register_note_routes(Router& router, ServiceContext& context);

// The user's own note as its record (what a conversation keeps a frozen copy of); nullopt for an
// unknown id and for someone else's note alike.
[[nodiscard]] std::optional<nlohmann::json> own_note_record(Store& store, std::string_view note_id,
                                                           std::string_view user_id);

// Gives a demo user a few notes. Does nothing when the user already has notes.
void seed_notes_demo(ServiceContext& context, const std::string& user_id);

}  // namespace talvo
