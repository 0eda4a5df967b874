/*
 * Counts, under one mutex, how often each exact path was granted, and uses up one count per take,
 * erasing the entry when it reaches zero.
 */
#include "download/save_targets.hpp"

namespace talvo {

void SaveTargets::grant(std::string path) {
  std::lock_guard lock(mutex_);
  ++grants_[std::move(path)];
}

bool SaveTargets::take(std::string_view path) {
  std::lock_guard lock(mutex_);
  const auto found = grants_.find(path);
  if (found == grants_.end()) return false;
  if (--found->second == 0) grants_.erase(found);
  return true;
}

}  // namespace talvo
