#pragma once
// The outbox file that stands for text messages: one JSON object a line, flushed before the
// sender answers. Sign-in codes are `{"mobile_number", "code", "at"}`; invitations
// `{"mobile_number", "text", "invitation_id", "at"}` (no `code`, so readers of codes skip them).
#include <filesystem>

#include <nlohmann/json_fwd.hpp>

namespace talvo::people {

// False when the line cannot be written; an empty path texts nothing and succeeds.
[[nodiscard]] bool append_to_outbox(const std::filesystem::path& outbox, const nlohmann::json& line);

}  // namespace talvo::people
