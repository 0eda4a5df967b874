/*
 * Tracks hub connections by sequential id, each with its user, a weak reference to its peer and a
 * ready flag, and keeps a multimap from user to ids so a user's connections are found without a
 * scan. add and remove keep the two maps in step. recipients and all turn the weak references into
 * shared pointers and skip peers already destroyed.
 */
#include "realtime/connection_registry.hpp"

#include <set>

namespace talvo::hub {

ConnectionRegistry::Id ConnectionRegistry::add(std::string user_id, std::weak_ptr<Peer> peer) {
  // Ids count up from 1 and are not handed out twice.
  const Id id = next_++;
  by_user_.emplace(user_id, id);
  entries_.emplace(id, Entry{std::move(user_id), std::move(peer), false});
  return id;
}

// An unknown id is ignored, so marking a connection that was already removed does nothing.
void ConnectionRegistry::mark_ready(Id id) {
  if (auto it = entries_.find(id); it != entries_.end()) it->second.ready = true;
}

void ConnectionRegistry::remove(Id id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  auto [first, last] = by_user_.equal_range(it->second.user_id);
  // Only the pair carrying this id is erased; the user's other connections stay.
  for (auto user = first; user != last; ++user) {
    if (user->second == id) {
      by_user_.erase(user);
      break;
    }
  }
  entries_.erase(it);
}

std::vector<std::shared_ptr<Peer>> ConnectionRegistry::recipients(const std::vector<std::string>& user_ids) const {
  std::set<Id> seen;
  std::vector<std::shared_ptr<Peer>> peers;
  for (const std::string& user_id : user_ids) {
    auto [first, last] = by_user_.equal_range(user_id);
    for (auto user = first; user != last; ++user) {
      const Entry& entry = entries_.at(user->second);
      // Connections that are not ready are skipped. seen stops a user listed twice, as in {u1,
      // u1}, from yielding the same peer twice.
      if (!entry.ready || !seen.insert(user->second).second) continue;
      if (auto peer = entry.peer.lock()) peers.push_back(std::move(peer));
    }
  }
  return peers;
}

std::vector<std::shared_ptr<Peer>> ConnectionRegistry::all() const {
  std::vector<std::shared_ptr<Peer>> peers;
  for (const auto& [id, entry] : entries_) {
    // Not-ready connections are included here, unlike in recipients.
    if (auto peer = entry.peer.lock()) peers.push_back(std::move(peer));
  }
  return peers;
}

}  // namespace talvo::hub
