/*
 * Uploads a file in numbered chunks with libcurl's multi interface, sending each chunk's resumable
 * fields both in the query string and as multipart form fields. chunk_count and chunk_span lay out
 * the chunks. stored_chunk_runs turns a client's list of stored chunks into sorted, merged runs,
 * and upload_chunks skips those runs, keeps a limited number of chunk requests in flight, retries
 * failed ones and reports progress. UploadTargets checks upload URLs against configured base URLs,
 * UploadRegistry maps running upload ids to stop sources so they can be cancelled, and
 * fetch_small_text fetches a short text reply.
 */
#include "upload/upload.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>

#include "download/download.hpp"
#include "util/ascii.hpp"

namespace talvo {

std::uint64_t chunk_count(std::uint64_t size, std::uint64_t chunk_size) {
  // The division rounds down and the last chunk takes the remainder, with at least one chunk even
  // for an empty file. For example, size 10 and chunk size 4 give 2 chunks, and size 0 gives 1. A
  // chunk size of 0 gives 0 chunks.
  return chunk_size == 0 ? 0 : std::max<std::uint64_t>(size / chunk_size, 1);
}

// Numbers start at 1. For size 10 and chunk size 4, chunk 1 spans bytes 0 to 4 and chunk 2 (the
// last) spans 4 to 10, so it is 6 bytes long.
ChunkSpan chunk_span(std::uint64_t size, std::uint64_t chunk_size, std::uint64_t number) {
  const std::uint64_t start = (number - 1) * chunk_size;
  const std::uint64_t end = number == chunk_count(size, chunk_size) ? size : std::min(size, start + chunk_size);
  return {number, start, end - start};
}

std::variant<std::vector<ChunkRun>, std::string> stored_chunk_runs(const nlohmann::json& value,
                                                                   std::uint64_t total_chunks) {
  const auto refusal = [&] {
    return "invalid args storedChunks for command upload_file: expected pairs [first, last] of chunk numbers "
           "from 1 to " + std::to_string(total_chunks);
  };
  if (!value.is_array()) return refusal();
  std::vector<ChunkRun> runs;
  runs.reserve(value.size());
  for (const auto& pair : value) {
    // Each entry must be a two-element array of unsigned integers, so negative or fractional
    // numbers are refused too.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_unsigned() || !pair[1].is_number_unsigned()) {
      return refusal();
    }
    const ChunkRun run{pair[0].get<std::uint64_t>(), pair[1].get<std::uint64_t>()};
    if (run.first < 1 || run.first > run.last || run.last > total_chunks) return refusal();
    runs.push_back(run);
  }
  // After sorting by first chunk, runs that overlap or touch are merged. For example,
  // [3,4],[1,2],[6,6] becomes [1,4],[6,6]. The result is sorted, disjoint and never adjacent,
  // which upload_chunks relies on. An empty array gives no runs.
  std::sort(runs.begin(), runs.end(), [](const ChunkRun& a, const ChunkRun& b) { return a.first < b.first; });
  std::vector<ChunkRun> joined;
  for (const ChunkRun& run : runs) {
    if (!joined.empty() && run.first <= joined.back().last + 1) {
      joined.back().last = std::max(joined.back().last, run.last);
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

std::vector<std::pair<std::string, std::string>> chunk_parameters(const UploadRequest& request,
                                                                  const ChunkSpan& chunk) {
  // The same list is used by start_flight both for the URL query and for the form fields. The
  // relative path is always the file name.
  return {
      {"resumableChunkNumber", std::to_string(chunk.number)},
      {"resumableChunkSize", std::to_string(request.chunk_size)},
      {"resumableCurrentChunkSize", std::to_string(chunk.length)},
      {"resumableTotalSize", std::to_string(request.size)},
      {"resumableType", request.type},
      {"resumableIdentifier", request.identifier},
      {"resumableFilename", request.file_name},
      {"resumableRelativePath", request.file_name},
      {"resumableTotalChunks", std::to_string(request.total_chunks)},
  };
}

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// Encodes a query value as encodeURIComponent does.
std::string encode_component(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Letters, digits and -_.!~*'() pass through unchanged. Every other byte, including each byte
    // of a multibyte UTF-8 character, becomes %XX in upper-case hex, so "a b" becomes "a%20b".
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// One chunk request in flight: the easy handle, its form and where its bytes are read from.
struct Flight {
  ChunkSpan chunk;
  // The number of times this chunk has been started, carried over from the retry queue.
  unsigned tries = 0;
  int fd = -1;
  std::uint64_t read = 0;  // bytes of the chunk handed to curl
  // These two fields hold the upload progress that curl last reported for the whole multipart
  // body, not just the chunk bytes.
  curl_off_t body_sent = 0;
  curl_off_t body_total = 0;
  // This is set by read_chunk when reading the file fails. upload_chunks returns it in place of
  // any HTTP status.
  std::optional<std::string> file_error;
  const std::stop_token* stop = nullptr;
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_mime, MimeDeleter> mime;
};

std::size_t read_chunk(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& f = *static_cast<Flight*>(user);
  // The file is read at chunk.offset plus the bytes already handed over, and never past the
  // chunk's end. pread keeps the shared fd's file position untouched, so several flights can read
  // the same fd at once.
  const std::uint64_t left = f.chunk.length - f.read;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, size * count));
  if (want == 0) return 0;
  while (true) {
    const ssize_t n = ::pread(f.fd, buffer, want, static_cast<off_t>(f.chunk.offset + f.read));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.file_error = file_error_text(errno);
      return CURL_READFUNC_ABORT;
    }
    // End of file before the chunk is complete means the file shrank after its size was taken.
    if (n == 0) {
      f.file_error = std::string(kFileErrorPrefix) + "the file got shorter while it was being sent";
      return CURL_READFUNC_ABORT;
    }
    f.read += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
  }
}

int seek_chunk(void* user, curl_off_t offset, int origin) {
  auto& f = *static_cast<Flight*>(user);
  // Only absolute seeks within the chunk are allowed, which lets libcurl rewind the part and send
  // it again.
  if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > f.chunk.length) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  f.read = static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

int on_transfer(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto& f = *static_cast<Flight*>(user);
  f.body_total = ultotal;
  f.body_sent = ulnow;
  // A nonzero return makes libcurl abort the transfer, so a stop request ends chunks mid-body.
  return f.stop->stop_requested() ? 1 : 0;
}

std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

bool start_flight(Flight& f, const UploadRequest& request, const curl_slist* headers, const UploadLimits& limits) {
  // These counters are reset and a fresh easy handle and form are built on every start, so a
  // retried Flight does not inherit state from its earlier try.
  f.read = 0;
  f.body_sent = 0;
  f.body_total = 0;
  f.easy.reset(curl_easy_init());
  f.mime.reset(f.easy ? curl_mime_init(f.easy.get()) : nullptr);
  if (!f.easy || !f.mime) return false;
  const auto parameters = chunk_parameters(request, f.chunk);
  // The query string is built from the same parameters as the form fields, each value
  // percent-encoded.
  std::string url = request.url + "?";
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) url += '&';
    url += parameters[i].first + "=" + encode_component(parameters[i].second);
  }
  for (const auto& [name, value] : parameters) {
    curl_mimepart* field = curl_mime_addpart(f.mime.get());
    curl_mime_name(field, name.c_str());
    curl_mime_data(field, value.c_str(), value.size());
  }
  curl_mimepart* bytes = curl_mime_addpart(f.mime.get());
  curl_mime_name(bytes, "file");
  curl_mime_filename(bytes, request.file_name.c_str());
  // Named explicitly: libcurl would otherwise guess a type from the file name's extension.
  curl_mime_type(bytes, "application/octet-stream");
  // The chunk bytes are not loaded up front. libcurl pulls them through read_chunk and rewinds
  // through seek_chunk, with the Flight as their user data.
  curl_mime_data_cb(bytes, static_cast<curl_off_t>(f.chunk.length), &read_chunk, &seek_chunk, nullptr, &f);

  CURL* h = f.easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // The header list is borrowed and must outlive this handle; upload_chunks owns it for the whole
  // upload.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_MIMEPOST, f.mime.get());
  curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
  // With a limit of 1 byte per second, a transfer stalled for low_speed_time seconds is aborted.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard_body);
  // Progress reporting must be on for on_transfer to be called.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &f);
  // The private pointer lets upload_chunks find the Flight when the handle finishes.
  curl_easy_setopt(h, CURLOPT_PRIVATE, &f);
  return true;
}

bool fails_at_once(long status) {
  // These statuses end the upload without a retry. Other statuses, and transport failures (status
  // 0), are retried until the attempt limit.
  return status == 400 || status == 404 || status == 415 || status == 500 || status == 501;
}

std::string chunk_failure(std::uint64_t number, long status) {
  return "chunk " + std::to_string(number) + " failed with status " + std::to_string(status);
}

}  // namespace

std::optional<std::string> upload_chunks(int fd, const UploadRequest& request, const ReportUpload& report,
                                         std::stop_token stop, const UploadLimits& limits) {
  const std::uint64_t count = chunk_count(request.size, request.chunk_size);
  std::uint64_t stored = 0;
  std::uint64_t to_send = count;
  for (const ChunkRun& run : request.stored) {
    to_send -= run.last - run.first + 1;
    // Every stored run counts as full chunks, except its last chunk, which uses its real length.
    // For size 10, chunk size 4 and stored [[2,2]], this gives 0*4 + 6 = 6 bytes. The sum assumes
    // merged runs within the chunk count, as stored_chunk_runs produces.
    stored += (run.last - run.first) * request.chunk_size + chunk_span(request.size, request.chunk_size, run.last).length;
  }
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  // A setup failure is reported as chunk 1 with status 0, meaning no HTTP status was received.
  if (!multi) return chunk_failure(1, 0);
  // The bearer token travels in this header only. "Expect:" drops the 100-continue round trip.
  curl_slist* list = curl_slist_append(nullptr, ("Authorization: Bearer " + request.access_token).c_str());
  std::unique_ptr<curl_slist, SlistDeleter> headers(list);
  if (!list || !curl_slist_append(list, "Expect:")) return chunk_failure(1, 0);

  std::deque<std::unique_ptr<Flight>> flights;  // stable addresses for curl's callbacks
  std::deque<std::pair<ChunkSpan, unsigned>> retries;
  std::uint64_t next = 1;  // the lowest chunk number not started yet
  auto run = request.stored.begin();
  // Past the stored chunks; the runs are disjoint and apart, so one step past a run is not stored.
  const auto pending_left = [&] {
    while (run != request.stored.end() && run->last < next) ++run;
    // When next falls inside a run, it jumps to just past that run. For example, with stored
    // [[2,3]] and next 2, next becomes 4.
    if (run != request.stored.end() && run->first <= next) next = run->last + 1;
    return next <= count;
  };
  std::uint64_t done = 0;
  // The first report time is set one interval in the past, so progress is reported on the first
  // pass.
  auto last_report = std::chrono::steady_clock::now() - limits.progress_interval;

  // Everything in flight leaves the multi handle before the flights go.
  struct Detach {
    CURLM* multi;
    std::deque<std::unique_ptr<Flight>>& flights;
    ~Detach() {
      for (auto& f : flights) curl_multi_remove_handle(multi, f->easy.get());
    }
  } detach{multi.get(), flights};

  const auto launch = [&]() -> std::optional<std::string> {
    // Free slots are filled first from the retry queue, then from new chunks, until the in-flight
    // limit is reached or no work is left.
    while (flights.size() < limits.in_flight && (!retries.empty() || pending_left())) {
      auto f = std::make_unique<Flight>();
      if (!retries.empty()) {
        f->chunk = retries.front().first;
        f->tries = retries.front().second;
        retries.pop_front();
      } else {
        f->chunk = chunk_span(request.size, request.chunk_size, next++);
      }
      ++f->tries;
      f->fd = fd;
      f->stop = &stop;
      if (!start_flight(*f, request, headers.get(), limits) ||
          curl_multi_add_handle(multi.get(), f->easy.get()) != CURLM_OK) {
        // A Flight that fails to start is dropped and ends the whole upload.
        return chunk_failure(f->chunk.number, 0);
      }
      flights.push_back(std::move(f));
    }
    return std::nullopt;
  };

  while (done < to_send) {
    if (auto error = launch()) return error;
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      return chunk_failure(flights.empty() ? 0 : flights.front()->chunk.number, 0);
    }
    if (stop.stop_requested()) return std::string(kUploadCancelledText);

    int queued = 0;
    // Finished transfers are drained here. A CURLE_OK result still needs its HTTP status checked,
    // while a transport error leaves the status at 0.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Flight* f = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &f);
      const CURLcode result = message->data.result;
      long status = 0;
      if (result == CURLE_OK) curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
      curl_multi_remove_handle(multi.get(), message->easy_handle);
      // The Flight is located through its private pointer and moved out, so it outlives its
      // removal from the deque until its result is handled.
      const auto at = std::find_if(flights.begin(), flights.end(), [f](const auto& each) { return each.get() == f; });
      std::unique_ptr<Flight> finished = std::move(*at);
      flights.erase(at);

      if (stop.stop_requested()) return std::string(kUploadCancelledText);
      if (finished->file_error) return finished->file_error;
      // Only a 200 or 201 reply counts the chunk as stored.
      if (status == 200 || status == 201) {
        stored += finished->chunk.length;
        ++done;
      } else if (fails_at_once(status) || finished->tries >= limits.attempts) {
        return chunk_failure(finished->chunk.number, status);
      } else {
        // The chunk goes to the back of the retry queue with its try count, and launch restarts it
        // on the next pass.
        retries.emplace_back(finished->chunk, finished->tries);
      }
    }

    const auto now = std::chrono::steady_clock::now();
    if (done < to_send && now - last_report >= limits.progress_interval) {
      last_report = now;
      std::uint64_t sending = 0;
      for (const auto& f : flights) {
        if (f->body_total > 0) {
          // Each in-flight chunk counts in proportion to the form body sent. For example, a
          // 1000-byte chunk with 500 of 1200 body bytes sent counts as 416 bytes.
          sending += f->chunk.length * static_cast<std::uint64_t>(f->body_sent) / static_cast<std::uint64_t>(f->body_total);
        }
      }
      report({stored, sending, request.size});
    }
    // The loop waits up to 50 ms for socket activity. With nothing running, it goes straight back
    // to launch queued retries.
    if (done < to_send && running > 0) {
      curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
  }
  // A final report is always made, even if the interval has not passed.
  report({stored, 0, request.size});
  return std::nullopt;
}

namespace {

struct ParsedUrl {
  std::string scheme, host, port, path;
  bool extra = false;  // user info, query or fragment present
};

std::optional<ParsedUrl> parse_url(std::string_view text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return std::nullopt;
  const std::string owned(text);
  // An embedded NUL would silently cut the C string short, so such text is refused.
  if (owned.find('\0') != std::string::npos) return std::nullopt;
  // PATH_AS_IS keeps dot segments for plain_path to see. Unsupported schemes are parsed and then
  // refused below.
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto part = [&](CURLUPart which, unsigned flags = 0) -> std::optional<std::string> {
    CurlText out;
    if (curl_url_get(url.get(), which, &out.text, flags) != CURLUE_OK || out.text == nullptr) return std::nullopt;
    return std::string(out.text);
  };
  ParsedUrl parsed;
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto path = part(CURLUPART_PATH);
  if (!scheme || !host || !port || !path) return std::nullopt;
  parsed.scheme = ascii_lower(*scheme);
  if (parsed.scheme != "http" && parsed.scheme != "https") return std::nullopt;
  parsed.host = ascii_lower(*host);
  parsed.port = *port;
  parsed.path = *path;
  // Any user, password, query or fragment marks the URL as extra, and both the constructor and
  // permits refuse it.
  parsed.extra = part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_QUERY) || part(CURLUPART_FRAGMENT);
  return parsed;
}

// No "." or ".." segment, no encoded "." or "/", no backslash: nothing a server might fold upwards.
bool plain_path(std::string_view path) {
  const std::string lower = ascii_lower(path);
  // The check is case-insensitive, so %2E and %2e are both refused.
  if (lower.find("%2e") != std::string::npos || lower.find("%2f") != std::string::npos ||
      lower.find("%5c") != std::string::npos || lower.find('\\') != std::string::npos) {
    return false;
  }
  std::size_t start = 0;
  // Using <= also visits the empty segment after a trailing slash. "/a/../b" and "/a/." are both
  // refused.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

UploadTargets::UploadTargets(std::vector<std::string> bases) {
  for (const std::string& text : bases) {
    const auto parsed = parse_url(text);
    // Bases that fail to parse, carry extras or have dot paths are skipped without an error.
    if (!parsed || parsed->extra || !plain_path(parsed->path)) continue;
    std::string path = parsed->path;
    while (!path.empty() && path.back() == '/') path.pop_back();
    bases_.push_back({parsed->scheme, parsed->host, parsed->port, path});
  }
}

UploadTargets UploadTargets::from_settings(std::string_view json) {
  // Exceptions are disabled, so bad JSON gives a discarded value that is not an object, which
  // leaves no bases.
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  std::vector<std::string> bases;
  if (parsed.is_object()) {
    const auto found = parsed.find("storageBases");
    if (found != parsed.end() && found->is_array()) {
      for (const auto& base : *found) {
        if (base.is_string() && !base.get<std::string>().empty()) bases.push_back(base.get<std::string>());
      }
    }
  }
  return UploadTargets(std::move(bases));
}

bool UploadRegistry::begin(const std::string& id, std::stop_source stop) {
  std::lock_guard lock(mutex_);
  // This returns false, and keeps the existing entry, when the id is already running.
  return running_.emplace(id, std::move(stop)).second;
}

void UploadRegistry::end(const std::string& id) {
  std::lock_guard lock(mutex_);
  running_.erase(id);
}

void UploadRegistry::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  // Unknown ids are ignored. Otherwise the upload's stop token sees the request at its next check.
  if (const auto found = running_.find(id); found != running_.end()) found->second.request_stop();
}

bool UploadTargets::permits(std::string_view url) const {
  const auto parsed = parse_url(url);
  if (!parsed || parsed->extra || !plain_path(parsed->path)) return false;
  return std::any_of(bases_.begin(), bases_.end(), [&](const Base& base) {
    return base.scheme == parsed->scheme && base.host == parsed->host && base.port == parsed->port &&
           parsed->path.size() > base.path.size() + 1 && parsed->path.starts_with(base.path + "/");
  });
}

namespace {

std::size_t collect_text(char* data, std::size_t size, std::size_t count, void* user) {
  auto& text = *static_cast<std::string*>(user);
  const std::size_t length = size * count;
  // Once the reply would pass 64 KiB, returning 0 makes libcurl fail the transfer, so
  // fetch_small_text returns nothing.
  if (text.size() + length > 64 * 1024) return 0;
  text.append(data, length);
  return length;
}

}  // namespace

std::optional<std::string> fetch_small_text(const std::string& url) {
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return std::nullopt;
  std::string text;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // The whole transfer is limited to 10 seconds, and only a 200 reply returns its text.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect_text);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &text);
  long status = 0;
  if (curl_easy_perform(h) != CURLE_OK) return std::nullopt;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return std::nullopt;
  return text;
}

}  // namespace talvo
