#include "core/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace talvo {

void create_private_dir(const std::filesystem::path& path) {
  if (std::filesystem::is_directory(path)) return;
  std::filesystem::path dir = path.lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();  // "data/" names "data"
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::filesystem::filesystem_error("cannot create folder", dir, std::error_code(errno, std::generic_category()));
  }
}

bool keep_file_private(const std::filesystem::path& file) {
  // Only ever a new file is opened here: closing a descriptor of a file drops every POSIX lock this
  // process holds on it, SQLite's included.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return ::close(fd) == 0;
  struct stat info {};
  if (errno != EEXIST || ::stat(file.c_str(), &info) != 0) return false;
  if ((info.st_mode & 077) == 0) return true;
  return ::chmod(file.c_str(), info.st_mode & 07700) == 0;
}

}  // namespace talvo
