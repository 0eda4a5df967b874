/*
 * Turns a local-file URL path or a plain absolute path into an open read-only descriptor, but only
 * for a regular file the FileScope covers. Both entry points first check the path's form.
 * open_checked then resolves the path with realpath, checks the scope, opens with O_NOFOLLOW,
 * checks the scope again on the path /proc reports for the descriptor, and restores blocking
 * reads. Each refusal carries an HTTP-style status: 403 for form or scope, 404 for absence or a
 * file that is not regular.
 */
#include "scope/local_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "assets/percent_decode.hpp"

namespace fs = std::filesystem;

namespace talvo {

std::optional<std::string> local_file_path_from_url(std::string_view url_path) {
  if (url_path.empty() || url_path.front() != '/') return std::nullopt;
  std::string path;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = url_path.find('/', start);
    const std::string_view encoded = url_path.substr(start, end == std::string_view::npos ? end : end - start);
    // Each component is decoded separately, so "My%20File.png" becomes "My File.png", while "%2F"
    // yields a '/' inside a component, which is refused.
    const auto component = percent_decode_strict(encoded);
    if (!component || component->empty() || *component == "." || *component == ".." ||
        component->find('/') != std::string::npos || component->find('\0') != std::string::npos) {
      return std::nullopt;
    }
    path += '/';
    path += *component;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return path;
}

namespace {

std::optional<fs::path> path_of_descriptor(int fd) {
  // The link /proc/self/fd/N names the path the descriptor actually refers to.
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return std::nullopt;
  return target;
}

bool is_plain_absolute_path(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = path.find('/', start);
    const std::string_view component = path.substr(start, end == std::string_view::npos ? end : end - start);
    // Doubled separators, a trailing '/', and "." or ".." components are refused, so both "/a//b"
    // and "/a/" fail.
    if (component.empty() || component == "." || component == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::variant<OpenedLocalFile, LocalFileRefusal> open_checked(const std::string& path, const FileScope& scope) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) {
    // Whether a path outside the scope exists is none of the page's business.
    if (!scope.permits(fs::path(path))) return LocalFileRefusal{403, "path not allowed"};
    return LocalFileRefusal{404, "file not found"};
  }
  const fs::path canonical(resolved.get());
  if (!scope.permits(canonical)) return LocalFileRefusal{403, "path not allowed"};

  // O_NOFOLLOW refuses a final symbolic link that was swapped in after realpath, and O_NONBLOCK
  // keeps the open of a FIFO from waiting for a writer.
  UniqueFd fd(::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) {
    // Only EACCES gives 403; every other open failure, including ELOOP from O_NOFOLLOW, gives 404.
    return errno == EACCES ? LocalFileRefusal{403, "permission denied"} : LocalFileRefusal{404, "file not found"};
  }
  struct stat info {};
  // Directories, FIFOs, devices and sockets all end here as 404.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return LocalFileRefusal{404, "not a regular file"};
  const auto opened = path_of_descriptor(fd.get());
  // This third scope check uses the path of the file that was actually opened.
  if (!opened || !scope.permits(*opened)) return LocalFileRefusal{403, "path not allowed"};
  // Reads must block normally; O_NONBLOCK only kept a FIFO from hanging the open.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // The size comes from the same fstat that showed the file to be regular.
  return OpenedLocalFile{std::move(fd), static_cast<std::uint64_t>(info.st_size), *opened};
}

}  // namespace

std::variant<OpenedLocalFile, LocalFileRefusal> open_local_file(std::string_view url_path,
                                                                const FileScope& scope) {
  const auto path = local_file_path_from_url(url_path);
  if (!path) return LocalFileRefusal{403, "malformed local-file path"};
  return open_checked(*path, scope);
}

std::variant<OpenedLocalFile, LocalFileRefusal> open_scoped_path(std::string_view path, const FileScope& scope) {
  if (!is_plain_absolute_path(path)) return LocalFileRefusal{403, "malformed local-file path"};
  return open_checked(std::string(path), scope);
}

}  // namespace talvo
