/*
 * Decides which absolute paths fall inside the file scope. Each ScopeEntry pairs a canonicalised
 * base with a reach. initial_scope_entries builds the default list from the known folders,
 * allow_directory adds entries later under the mutex, and permits accepts a path when any entry
 * covers it. Paths are compared lexically against each base, so callers must pass them already
 * canonical.
 */
#include "scope/file_scope.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace talvo {

fs::path canonical_base(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  // When resolution fails, the path is still normalised lexically and is otherwise kept as given.
  if (ec) resolved = path.lexically_normal();
  // "/a/b/" and "/a/b" are the same folder.
  if (resolved.has_relative_path() && !resolved.has_filename()) resolved = resolved.parent_path();
  return resolved;
}

fs::path resource_folder(const fs::path& executable) {
  // For example, "/usr/bin/talvo" gives "/usr/share/talvo".
  return (executable.parent_path() / ".." / "share" / "talvo").lexically_normal();
}

std::vector<ScopeEntry> initial_scope_entries(const KnownFolders& f) {
  struct Pattern {
    const fs::path* folder;
    const char* below;  // a sub-folder, or nullptr
    ScopeReach reach;
  };
  // Descendants excludes the base itself, so each folder except the app folder gets both an itself
  // entry and a descendants entry to cover the folder and everything under it. For the app folder,
  // only what lies below "databases" is covered.
  const Pattern patterns[] = {
      {&f.app, "databases", ScopeReach::descendants}, {&f.download, nullptr, ScopeReach::descendants},
      {&f.download, nullptr, ScopeReach::itself},     {&f.desktop, nullptr, ScopeReach::descendants},
      {&f.desktop, nullptr, ScopeReach::itself},      {&f.document, nullptr, ScopeReach::descendants},
      {&f.document, nullptr, ScopeReach::itself},     {&f.home, nullptr, ScopeReach::descendants},
      {&f.home, nullptr, ScopeReach::itself},         {&f.picture, nullptr, ScopeReach::descendants},
      {&f.picture, nullptr, ScopeReach::itself},      {&f.resource, nullptr, ScopeReach::descendants},
      {&f.resource, nullptr, ScopeReach::itself},     {&f.video, nullptr, ScopeReach::descendants},
      {&f.video, nullptr, ScopeReach::itself},
  };
  std::vector<ScopeEntry> entries;
  for (const auto& pattern : patterns) {
    // Unknown (empty) or relative folders add no entry.
    if (pattern.folder->empty() || !pattern.folder->is_absolute()) continue;
    fs::path base = *pattern.folder;
    if (pattern.below != nullptr) base /= pattern.below;
    entries.push_back({canonical_base(base), pattern.reach});
  }
  return entries;
}

bool entry_permits(const ScopeEntry& entry, const fs::path& path) {
  if (!path.is_absolute()) return false;
  const fs::path relative = path.lexically_relative(entry.base);
  // lexically_relative gives an empty path when the two paths cannot be related, for example when
  // their roots differ.
  if (relative.empty()) return false;  // different roots
  const auto first = relative.begin();
  // A path outside the base starts with "..": "/a/b" against the base "/a/c" gives "../b".
  if (*first == "..") return false;
  const bool is_itself = relative == ".";
  switch (entry.reach) {
    case ScopeReach::itself:
      return is_itself;
    case ScopeReach::children:
      // A relative path of one component is a direct child: "/a/x" against "/a" gives "x".
      return is_itself || std::next(first) == relative.end();
    case ScopeReach::descendants:
      return !is_itself;
  }
  return false;
}

FileScope::FileScope(std::vector<ScopeEntry> entries) : entries_(std::move(entries)) {}

void FileScope::allow_directory(std::string_view directory, bool recursive) {
  const fs::path path(directory);
  if (directory.empty() || !path.is_absolute()) return;
  const fs::path base = canonical_base(path);
  std::lock_guard lock(mutex_);
  if (recursive) {
    // Two entries are needed because descendants alone would not cover the folder itself.
    entries_.push_back({base, ScopeReach::itself});
    entries_.push_back({base, ScopeReach::descendants});
  } else {
    entries_.push_back({base, ScopeReach::children});
  }
}

bool FileScope::permits(const fs::path& canonical_path) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const ScopeEntry& entry) { return entry_permits(entry, canonical_path); });
}

}  // namespace talvo
