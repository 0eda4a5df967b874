#pragma once
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace talvo {

// The user's known folders; an empty path means the folder is unknown.
struct KnownFolders {
  std::filesystem::path app;  // the application's own data folder (named by the identifier)
  std::filesystem::path download;
  std::filesystem::path desktop;
  std::filesystem::path document;
  std::filesystem::path home;
  std::filesystem::path picture;
  std::filesystem::path resource;  // the installed resource folder: see resource_folder()
  std::filesystem::path video;
};

enum class ScopeReach {
  itself,       // "X": the path X only
  children,     // X and the entries directly inside it
  descendants,  // "X/*": every path below X, at any depth
};

struct ScopeEntry {
  std::filesystem::path base;  // absolute, normalised, symbolic links resolved where it exists
  ScopeReach reach;
};

// The resource folder of an executable installed as <prefix>/bin/talvo: <prefix>/share/talvo.
// Resolved from the executable's own location, so a relocated installation finds its own folder;
// in a build tree (out/host/talvo) it names out/share/talvo, which does not exist and so opens nothing,
// instead of the build folder full of objects and test programs.
std::filesystem::path resource_folder(const std::filesystem::path& executable);

// The initial patterns, in their documented order; entries of unknown folders are left out.
std::vector<ScopeEntry> initial_scope_entries(const KnownFolders& folders);

// Absolute, lexically normalised, and with symbolic links resolved as far as the path exists.
std::filesystem::path canonical_base(const std::filesystem::path& path);

// Whether `path` (absolute and canonical) is covered by `entry`.
bool entry_permits(const ScopeEntry& entry, const std::filesystem::path& path);

// The set of paths the interface layer may read through the local-file URL. Thread-safe.
class FileScope {
 public:
  explicit FileScope(std::vector<ScopeEntry> entries = {});

  // A relative or empty directory is ignored; a folder that does not exist yet is kept as given.
  // Non-recursive reaches the folder and its direct children, recursive everything below it.
  void allow_directory(std::string_view directory, bool recursive);

  bool permits(const std::filesystem::path& canonical_path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<ScopeEntry> entries_;
};

}  // namespace talvo
