#include "util/private_directory.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace talvo {

std::error_code make_private_directory(const std::filesystem::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return ec;
  // Created private, so there is no moment when it is open to others.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::system_category()};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {errno, std::system_category()};
  if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return {errno, std::system_category()};
  return {};
}

}  // namespace talvo
