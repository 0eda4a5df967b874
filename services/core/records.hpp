#pragma once
// What the modules' stored records have in common: their ids, the check that the caller owns one
// and the JSON of their optional columns.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/http.hpp"
#include "core/random.hpp"

namespace talvo {

// 24 hex digits: never mistaken for the client-made UUIDs.
[[nodiscard]] inline std::string new_record_id() { return random_hex(12); }

// A column that may be empty, as its text or null.
[[nodiscard]] inline nlohmann::json json_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// How a module's answers name one kind of record that is missing or someone else's.
struct RecordKind {
  const char* not_found_code;
  const char* not_found_message;
  const char* forbidden_message;
};

// `row` when `user_id` owns it: 404 when there is none, 403 when it belongs to someone else.
template <class Row>
[[nodiscard]] Row require_owner(std::optional<Row> row, std::string_view user_id, const RecordKind& kind) {
  if (!row) throw ApiError(404, kind.not_found_code, kind.not_found_message);
  if (row->user_id != user_id) throw_forbidden(kind.forbidden_message);
  return std::move(*row);
}

}  // namespace talvo
