/*
 * Streams an HTTP or HTTPS body into a file with libcurl. The destination is opened only when the
 * header block of the final response ends, so redirects and interim answers never create or
 * truncate it. A Transfer holds the state shared by the header, body and progress callbacks. Each
 * status line resets the per-block fields, and the blank line ending a block decides whether its
 * body is the one to keep. A callback stops the transfer by returning 0, or 1 for progress. A file
 * error it records outranks curl's result.
 */
#include "download/download.hpp"

#include <curl/curl.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <system_error>

#include "util/ascii.hpp"

namespace talvo {

std::string file_error_text(int error_number) {
  return std::string(kFileErrorPrefix) + std::generic_category().message(error_number);
}

bool is_bare_file_name(std::string_view name) {
  // An empty name, "." or ".." would name the folder or its parent, and a slash would leave the
  // folder. A NUL would cut the name short once it is passed to open as a C string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::variant<UniqueFd, std::string> open_destination_path(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return file_error_text(errno);
  return fd;
}

std::variant<UniqueFd, std::string> open_destination_in(const std::filesystem::path& folder,
                                                        std::string_view name) {
  if (!is_bare_file_name(name)) return file_error_text(EINVAL);
  // name is resolved against the folder's descriptor through openat. O_NOFOLLOW makes the open
  // fail if name is a symbolic link.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return file_error_text(errno);
  const std::string file(name);
  UniqueFd fd(::openat(dir.get(), file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) return file_error_text(errno);
  return fd;
}

namespace {

struct Transfer {
  CURL* handle = nullptr;
  const OpenDestination* open_destination = nullptr;
  const ReportProgress* report = nullptr;
  std::stop_token stop;

  // The current header block: a redirect that will be followed has a 3xx status and a Location.
  bool block_has_location = false;
  std::optional<std::uint64_t> block_length;
  bool block_chunked = false;

  UniqueFd file;
  // This is set before the open is attempted, so a failed open is not retried by a later callback.
  bool opened = false;
  // This is empty for chunked or length-less answers; progress then reports written as the total.
  std::optional<std::uint64_t> total;
  std::uint64_t written = 0;
  std::optional<std::string> file_error;
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool open_file(Transfer& t) {
  t.opened = true;
  auto opened = (*t.open_destination)();
  if (auto* error = std::get_if<std::string>(&opened)) {
    t.file_error = std::move(*error);
    return false;
  }
  t.file = std::move(std::get<UniqueFd>(opened));
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  const std::string_view content = trim(line);
  if (!content.empty()) {
    // A new status line starts a new block, so a redirect's Location or Content-Length does not
    // carry over to the next response.
    if (content.starts_with("HTTP/")) {
      t.block_has_location = false;
      t.block_length.reset();
      t.block_chunked = false;
      return length;
    }
    const auto colon = content.find(':');
    if (colon == std::string_view::npos) return length;
    const std::string name = ascii_lower(trim(content.substr(0, colon)));
    const std::string_view value = trim(content.substr(colon + 1));
    if (name == "location") {
      t.block_has_location = true;
    } else if (name == "content-length") {
      std::uint64_t parsed = 0;
      const char* end = value.data() + value.size();
      // Only a value that is all digits is kept. "12" parses, while "12abc" stops early and an
      // overflow reports an error, so both leave block_length unset.
      if (const auto read = std::from_chars(value.data(), end, parsed); read.ec == std::errc() && read.ptr == end) {
        t.block_length = parsed;
      }
    } else if (name == "transfer-encoding" && ascii_lower(value).find("chunked") != std::string::npos) {
      t.block_chunked = true;
    }
    return length;
  }

  // End of a header block: interim answers and redirects that will be followed carry no body of ours.
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return length;
  if (status >= 300 && status < 400 && t.block_has_location) return length;
  // A chunked answer ignores Content-Length.
  t.total = t.block_chunked ? std::nullopt : t.block_length;
  // Opening here means a body-less final answer still creates the file. Returning 0 makes curl
  // abort with a write error.
  if (!t.opened && !open_file(t)) return 0;
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!t.opened && !open_file(t)) return 0;
  std::size_t done = 0;
  // write may store fewer bytes than asked, so it loops until the whole chunk is written and
  // retries on EINTR.
  while (done < length) {
    const ssize_t n = ::write(t.file.get(), data + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      t.file_error = file_error_text(errno);
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  t.written += length;
  // Without a known total, written is also the total. With one, min caps progress: 1200 bytes
  // written against 1000 announced reports 1000 of 1000.
  const std::uint64_t total = t.total.value_or(t.written);
  (*t.report)(std::min(t.written, total), total);
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes curl abort the transfer; download_to then reports it as Request Error.
  return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

std::optional<std::string> download_to(const std::string& url, const OpenDestination& open_destination,
                                       const ReportProgress& report, std::stop_token stop,
                                       const DownloadLimits& limits) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return std::string(kRequestError);
  Transfer t;
  t.handle = curl.get();
  t.open_destination = &open_destination;
  t.report = &report;
  t.stop = stop;

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // These apply to the first URL and to every redirect, so other schemes fail as Request Error.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // This keeps curl's timeouts from using signals, which matters on a worker thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  // A proxy's answer to CONNECT is not the response: its header block must not open the destination.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 100L * 1024);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  // Progress callbacks are off by default. Enabling them lets stop be checked while the transfer
  // runs.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

  const CURLcode result = curl_easy_perform(h);
  // A file error made a callback return 0, so curl's own result is a write error; the file text is
  // the one returned.
  if (t.file_error) return t.file_error;
  if (result != CURLE_OK) return std::string(kRequestError);
  if (!t.opened && !open_file(t)) return t.file_error;  // an empty body still creates the file
  // release hands the descriptor out of UniqueFd so it is closed once, and the result of close is
  // still checked.
  if (::close(t.file.release()) != 0) return file_error_text(errno);
  return std::nullopt;
}

}  // namespace talvo
