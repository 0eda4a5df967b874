#pragma once
// The staging files of uploads in progress, kept open from one chunk to the next so that a chunk
// costs one write rather than an open, a write and a close. Bounded: the least recently used file
// closes first (it is opened again should its upload go on). I/O thread only; the descriptors it
// hands out may be written from workers, and stay open while a write holds them.
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "content/content_store.hpp"
#include "core/unique_fd.hpp"

namespace talvo {

class StagingFiles {
 public:
  StagingFiles(ContentStore contents, std::size_t capacity);

  // The staging file of `storage_key`, created when needed. Throws std::system_error.
  [[nodiscard]] std::shared_ptr<const UniqueFd> open(const std::string& storage_key);
  // Forgets it (complete, abandon); writes that hold it still finish.
  void close(const std::string& storage_key);
  [[nodiscard]] std::size_t open_count() const { return order_.size(); }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<const UniqueFd>>;
  ContentStore contents_;
  std::size_t capacity_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> by_key_;
};

}  // namespace talvo
