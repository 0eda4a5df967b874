#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "scope/file_scope.hpp"
#include "util/unique_fd.hpp"

namespace talvo {

// The absolute path a local-file URL names, or nothing when the URL path is refused: not absolute,
// an empty, "." or ".." component (also percent-encoded), an encoded "/", a NUL, or a malformed escape.
// `url_path` is the URL's path, still percent-encoded ("/home/ann/My%20File.png").
std::optional<std::string> local_file_path_from_url(std::string_view url_path);

struct OpenedLocalFile {
  UniqueFd fd;
  std::uint64_t size = 0;
  std::filesystem::path path;  // canonical
};

struct LocalFileRefusal {
  int status;  // 403 refused by the scope or the URL form, 404 missing or not a regular file
  std::string message;
};

// Opens the file a local-file URL names when the scope allows it. The scope is checked on the
// canonical path of the file actually opened, so a symbolic link swapped in meanwhile cannot escape.
std::variant<OpenedLocalFile, LocalFileRefusal> open_local_file(std::string_view url_path,
                                                                const FileScope& scope);

// The same for a plain absolute path (not percent-encoded), refused in the same cases.
std::variant<OpenedLocalFile, LocalFileRefusal> open_scoped_path(std::string_view path, const FileScope& scope);

}  // namespace talvo
