#pragma once
// Which hub connections belong to which user. A connection is registered when it is accepted
// and becomes a recipient of events once its handshake has completed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvo::hub {

// One hub connection as the registry and the publisher see it.
class Peer {
 public:
  virtual ~Peer() = default;
  // Queues a complete frame.
  virtual void send(std::shared_ptr<const std::string> frame) = 0;
  // Queues `frame` as the last one, then closes the connection.
  virtual void close(std::shared_ptr<const std::string> frame) = 0;
};

class ConnectionRegistry {
 public:
  using Id = std::uint64_t;

  Id add(std::string user_id, std::weak_ptr<Peer> peer);
  void mark_ready(Id id);
  void remove(Id id);

  // The live, ready connections of these users, each once.
  [[nodiscard]] std::vector<std::shared_ptr<Peer>> recipients(const std::vector<std::string>& user_ids) const;
  // Every live connection, ready or not (for shutdown).
  [[nodiscard]] std::vector<std::shared_ptr<Peer>> all() const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string user_id;
    std::weak_ptr<Peer> peer;
    bool ready = false;
  };
  std::map<Id, Entry> entries_;
  std::multimap<std::string, Id> by_user_;
  Id next_ = 1;
};

}  // namespace talvo::hub
