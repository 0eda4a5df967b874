#pragma once
// Stored file contents under the data directory. Every name on disk is one the services made
// (lower-case hex keys, optionally with a "-suffix"), so no path ever comes from a caller.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvo {

// One folder per kind of stored contents.
enum class ContentArea { Vault, VaultThumbnails, BenchSink };

[[nodiscard]] std::string_view area_name(ContentArea area);
// Only the areas whose contents may be handed out through signed links.
[[nodiscard]] std::optional<ContentArea> public_area(std::string_view name);

// A name we generated: 1 to 100 of [0-9a-z-], starting with a digit or letter.
[[nodiscard]] bool is_content_name(std::string_view name);

// A fresh random key for new contents (32 hex digits).
[[nodiscard]] std::string new_content_key();

// Writes all of `bytes` at `offset` of an open file (a staging file kept open between chunks).
// Throws std::system_error.
void write_at(int fd, std::uint64_t offset, std::string_view bytes);

class ContentStore {
 public:
  // Contents live in `data_dir`/contents/<area>/, uploads in progress in .../staging/.
  explicit ContentStore(const std::filesystem::path& data_dir);

  // Throws std::invalid_argument for a name that `is_content_name` refuses.
  [[nodiscard]] std::filesystem::path path_of(ContentArea area, std::string_view name) const;
  [[nodiscard]] std::filesystem::path staging_path(std::string_view name) const;
  // Where uploads and streamed request bodies are assembled.
  [[nodiscard]] std::filesystem::path staging_dir() const { return root_ / "staging"; }

  // Up to `length` bytes of a staging file from `offset` (fewer at its end).
  [[nodiscard]] std::string read_staging(std::string_view name, std::uint64_t offset, std::size_t length) const;
  // Flushes the staging file to disk and moves it into place in one step, so readers see
  // either nothing or the whole contents.
  void commit_staging(std::string_view name, ContentArea area, std::string_view target) const;
  // The same for a file already in the staging folder under another name (a streamed request body).
  // Throws std::invalid_argument for a file elsewhere.
  void commit_staged_file(const std::filesystem::path& staged, ContentArea area, std::string_view target) const;
  // Writes a whole file the same way (temporary file, flush, rename).
  void write_file(ContentArea area, std::string_view name, std::string_view bytes) const;

  [[nodiscard]] std::optional<std::uint64_t> size_of(ContentArea area, std::string_view name) const;
  // Up to `length` bytes from `offset`; nullopt when the file does not exist.
  [[nodiscard]] std::optional<std::string> read(ContentArea area, std::string_view name, std::uint64_t offset,
                                                std::size_t length) const;
  [[nodiscard]] std::optional<std::string> read_all(ContentArea area, std::string_view name) const;

  // Gives `to` the contents of `from` without copying them (a hard link): removing either name
  // leaves the other whole. Throws std::system_error when `from` does not exist.
  void share(ContentArea area, std::string_view from, std::string_view to) const;

  // Missing files are not an error.
  void remove(ContentArea area, std::string_view name) const;
  void remove_staging(std::string_view name) const;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace talvo
