/*
 * Keeps stored contents as plain files under data_dir/contents, one folder per area, and builds
 * new files in a staging folder. Writes that others may read go through flush_and_rename: the data
 * is flushed, renamed over the target and the directory synced, so readers see either the old file
 * or the whole new one. Names pass is_content_name inside path_of and staging_path, so no built
 * path leaves its folder. I/O failures throw std::system_error with errno; readers report a
 * missing file as nullopt, and the removers ignore it.
 */
#include "content/content_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "core/random.hpp"
#include "core/unique_fd.hpp"

namespace talvo {
namespace {

namespace fs = std::filesystem;

// errno is read when this runs, so it must be called right after the failing system call.
[[noreturn]] void fail(std::string_view what, const fs::path& path) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
}

// pwrite may write fewer bytes than asked; the loop advances both the view and the offset, and
// retries on EINTR.
void write_all(int fd, std::string_view bytes, std::uint64_t offset, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

// A file shorter than offset + length yields a shorter string (n == 0 ends the loop). A missing
// file is nullopt; any other open failure throws.
std::optional<std::string> read_range(const fs::path& path, std::uint64_t offset, std::size_t length) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) {
    if (errno == ENOENT) return std::nullopt;
    fail("cannot open", path);
  }
  std::string out(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd.get(), out.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void sync_directory(const fs::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Failure to open or sync the directory is ignored, as the rename has already happened by then.
  if (fd.ok()) ::fsync(fd.get());
}

// The data is flushed before the rename, so the target name never points at unflushed bytes; the
// directory sync then makes the rename itself durable.
void flush_and_rename(const fs::path& from, const fs::path& to) {
  {
    UniqueFd fd(::open(from.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.ok()) fail("cannot open", from);
    if (::fdatasync(fd.get()) != 0) fail("cannot flush", from);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot move into place", to);
  sync_directory(to.parent_path());
}

}  // namespace

void write_at(int fd, std::uint64_t offset, std::string_view bytes) { write_all(fd, bytes, offset, "a staging file"); }

std::string_view area_name(ContentArea area) {
  switch (area) {
    case ContentArea::Vault:
      return "vault";
    case ContentArea::VaultThumbnails:
      return "vault-thumbnails";
    case ContentArea::BenchSink:
      return "bench-sink";
  }
  // Reached only for a value outside the enum.
  return "unknown";
}

// Only the vault is public: thumbnails and bench-sink contents cannot be fetched through a link
// even with a valid signature.
std::optional<ContentArea> public_area(std::string_view name) {
  if (name == area_name(ContentArea::Vault)) return ContentArea::Vault;
  return std::nullopt;
}

bool is_content_name(std::string_view name) {
  // "a1-b" passes; "-x", "A1" and "a.b" do not, so no name can hold a slash or dot.
  if (name.empty() || name.size() > 100 || name.front() == '-') return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

std::string new_content_key() { return random_hex(16); }

ContentStore::ContentStore(const fs::path& data_dir) : root_(data_dir / "contents") {
  // The bench-sink folder is not made here.
  for (ContentArea area : {ContentArea::Vault, ContentArea::VaultThumbnails}) {
    fs::create_directories(root_ / area_name(area));
  }
  fs::create_directories(staging_dir());
}

fs::path ContentStore::path_of(ContentArea area, std::string_view name) const {
  if (!is_content_name(name)) throw std::invalid_argument("not a content name");
  return root_ / area_name(area) / name;
}

fs::path ContentStore::staging_path(std::string_view name) const {
  if (!is_content_name(name)) throw std::invalid_argument("not a content name");
  return staging_dir() / (std::string(name) + ".part");
}

std::string ContentStore::read_staging(std::string_view name, std::uint64_t offset, std::size_t length) const {
  // A missing staging file reads as an empty string rather than an error.
  return read_range(staging_path(name), offset, length).value_or(std::string());
}

void ContentStore::commit_staging(std::string_view name, ContentArea area, std::string_view target) const {
  flush_and_rename(staging_path(name), path_of(area, target));
}

void ContentStore::commit_staged_file(const fs::path& staged, ContentArea area, std::string_view target) const {
  // Only the exact parent folder is compared, so a file in a subfolder of staging is refused too.
  if (staged.parent_path() != staging_dir()) throw std::invalid_argument("not a staging file");
  flush_and_rename(staged, path_of(area, target));
}

void ContentStore::write_file(ContentArea area, std::string_view name, std::string_view bytes) const {
  const fs::path target = path_of(area, name);
  const fs::path temporary = staging_path(new_content_key());
  {
    // O_EXCL with a fresh random key means an existing file is never reused or truncated.
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.ok()) fail("cannot create", temporary);
    write_all(fd.get(), bytes, 0, temporary);
  }
  try {
    // If the flush or rename fails, the temporary file is removed before the error goes on.
    flush_and_rename(temporary, target);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

std::optional<std::uint64_t> ContentStore::size_of(ContentArea area, std::string_view name) const {
  struct stat info {};
  // Anything that is not a regular file, such as a directory, counts as missing.
  if (::stat(path_of(area, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::string> ContentStore::read(ContentArea area, std::string_view name, std::uint64_t offset,
                                              std::size_t length) const {
  return read_range(path_of(area, name), offset, length);
}

std::optional<std::string> ContentStore::read_all(ContentArea area, std::string_view name) const {
  const auto size = size_of(area, name);
  if (!size) return std::nullopt;
  // The whole file is read into memory at once.
  return read(area, name, 0, static_cast<std::size_t>(*size));
}

void ContentStore::remove(ContentArea area, std::string_view name) const {
  std::error_code ignored;
  fs::remove(path_of(area, name), ignored);
}

void ContentStore::share(ContentArea area, std::string_view from, std::string_view to) const {
  const fs::path source = path_of(area, from);
  const fs::path target = path_of(area, to);
  std::error_code error;
  // Any link error falls back to copying; the link's error is thrown only when the source cannot
  // be read.
  fs::create_hard_link(source, target, error);
  if (!error) return;
  // A file system without hard links gets a copy, written as any other (whole or not at all).
  const auto bytes = read_all(area, from);
  if (!bytes) throw std::system_error(error, "cannot share " + source.string());
  write_file(area, to, *bytes);
}

void ContentStore::remove_staging(std::string_view name) const {
  std::error_code ignored;
  fs::remove(staging_path(name), ignored);
}

}  // namespace talvo
