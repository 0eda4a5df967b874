/*
 * Keeps a least-recently-used cache of staging-file descriptors: a list ordered by use owns the
 * entries and a map from storage key points into it, so lookup, promotion and eviction take
 * constant time.
 */
#include "vault_storage/staging_files.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace talvo {

StagingFiles::StagingFiles(ContentStore contents, std::size_t capacity)
    : contents_(std::move(contents)), capacity_(capacity) {}

std::shared_ptr<const UniqueFd> StagingFiles::open(const std::string& storage_key) {
  if (auto it = by_key_.find(storage_key); it != by_key_.end()) {
    // splice moves the node without invalidating iterators, so the map's iterator stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
  }
  const auto path = contents_.staging_path(storage_key);
  // Without O_TRUNC, reopening keeps the bytes staged by earlier chunks.
  auto fd = std::make_shared<const UniqueFd>(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  if (!fd->ok()) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  // Eviction runs only after a successful open, so a failed open evicts nothing.
  if (order_.size() >= capacity_) {
    by_key_.erase(order_.back().first);
    order_.pop_back();
  }
  order_.emplace_front(storage_key, fd);
  by_key_[storage_key] = order_.begin();
  return fd;
}

void StagingFiles::close(const std::string& storage_key) {
  const auto it = by_key_.find(storage_key);
  if (it == by_key_.end()) return;
  order_.erase(it->second);
  by_key_.erase(it);
}

}  // namespace talvo
