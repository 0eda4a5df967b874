/*
 * Appends one JSON line to the outbox, opening the file in append mode on each call and flushing
 * so that a failed write shows in the stream state that is returned.
 */
#include "people/sms_outbox.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

namespace talvo::people {

bool append_to_outbox(const std::filesystem::path& outbox, const nlohmann::json& line) {
  if (outbox.empty()) return true;
  std::ofstream file(outbox, std::ios::app | std::ios::binary);
  if (!file) return false;
  file << line.dump() << '\n';
  file.flush();
  return static_cast<bool>(file);
}

}  // namespace talvo::people
