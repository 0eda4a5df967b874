// Whatever the URL path, a path the local-file decoder accepts is absolute, has no dot or empty
// component, and the scope permits it only below (or at) a scope folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scope/file_scope.hpp"
#include "scope/local_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  static const talvo::ScopeEntry entries[] = {
      {"/home/ann", talvo::ScopeReach::descendants},
      {"/srv/drop", talvo::ScopeReach::children},
      {"/opt/talvo", talvo::ScopeReach::itself},
  };
  const auto path = talvo::local_file_path_from_url(input);
  if (!path) return 0;
  if (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) std::abort();
  const std::filesystem::path p(*path);
  for (const auto& part : p.relative_path()) {
    if (part.empty() || part == "." || part == "..") std::abort();
  }
  for (const auto& entry : entries) {
    if (!talvo::entry_permits(entry, p)) continue;
    const std::string base = entry.base.string();
    const bool inside = *path == base || path->rfind(base + "/", 0) == 0;
    if (!inside) std::abort();
    if (entry.reach == talvo::ScopeReach::children && *path != base &&
        path->find('/', base.size() + 1) != std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
