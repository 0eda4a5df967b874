#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvo {

inline constexpr std::string_view kUploadCancelledText = "upload cancelled";

// One chunk of a file as the storage services number them.
struct ChunkSpan {
  std::uint64_t number = 0;  // 1-based
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// max(floor(size / chunk_size), 1) chunks (none for a chunk size of 0), the last one reaching the end
// of the file (so it holds up to 2 × chunk_size − 1 bytes). The same cut as the interface's engine.
std::uint64_t chunk_count(std::uint64_t size, std::uint64_t chunk_size);
// Chunk `number` (1 to chunk_count) of that cut.
ChunkSpan chunk_span(std::uint64_t size, std::uint64_t chunk_size, std::uint64_t number);

// Chunks `first` to `last` (1-based, both included).
struct ChunkRun {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const ChunkRun&) const = default;
};

// The `storedChunks` argument: [first, last] pairs of chunk numbers from 1 to `total_chunks`, in any
// order, overlapping or not; sorted and joined where they meet or overlap. The refusal text otherwise.
std::variant<std::vector<ChunkRun>, std::string> stored_chunk_runs(const nlohmann::json& value,
                                                                   std::uint64_t total_chunks);

// What one file's chunk requests carry besides its bytes.
struct UploadRequest {
  std::string url;           // the chunk target; the parameters are appended as its query
  std::string access_token;  // sent as the bearer header only, never logged
  std::string file_name;
  std::string type;
  std::string identifier;
  std::uint64_t size = 0;
  std::uint64_t chunk_size = 0;
  std::uint64_t total_chunks = 0;
  // Chunks the service holds already (an upload resumed): not sent, counted as stored from the start.
  // Sorted and disjoint, as stored_chunk_runs makes them.
  std::vector<ChunkRun> stored;
};

// The chunk request's nine parameters, in the order they are sent, for the query and the form.
std::vector<std::pair<std::string, std::string>> chunk_parameters(const UploadRequest& request,
                                                                  const ChunkSpan& chunk);

struct UploadProgress {
  std::uint64_t stored = 0;   // bytes of chunks the service has taken (200 or 201)
  std::uint64_t sending = 0;  // bytes of chunks in flight that have gone out but are not answered
  std::uint64_t total = 0;
};
using ReportUpload = std::function<void(const UploadProgress&)>;

struct UploadLimits {
  unsigned in_flight = 4;
  unsigned attempts = 4;  // per chunk, one after the other
  std::chrono::milliseconds progress_interval{100};
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds low_speed_time{60};  // ... this long below 1 byte per second gives the chunk up
};

// POSTs every chunk of the open file `fd` but the stored ones (positioned reads; the descriptor is not
// moved) as multipart form data, `in_flight` at a time, the lowest-numbered pending chunks first. A chunk answered 200 or
// 201 is stored; 400, 404, 415, 500 or 501 fails the upload at once; anything else (another status, no
// answer) sends it again, up to `attempts` in all. Nothing on success, else the rejection text:
// "chunk <n> failed with status <s>" (0: no answer), "Failed to read file: <text>" or "upload cancelled".
// Redirects are not followed: the token goes to the checked address only.
std::optional<std::string> upload_chunks(int fd, const UploadRequest& request, const ReportUpload& report,
                                         std::stop_token stop, const UploadLimits& limits = {});

// The storage services this build uploads to: absolute http(s) bases without a trailing slash.
class UploadTargets {
 public:
  explicit UploadTargets(std::vector<std::string> bases = {});

  // The bases of the bundle's host settings file ({"storageBases": [..]}); none when it cannot be read.
  static UploadTargets from_settings(std::string_view json);

  // Whether `url` lies below one of the bases: same scheme, host and port, the base's path followed by
  // "/", no user info, query or fragment, and no dot segments or encoded "." or "/" in its path.
  bool permits(std::string_view url) const;

  bool empty() const { return bases_.empty(); }

 private:
  struct Base {
    std::string scheme, host, port, path;
  };
  std::vector<Base> bases_;
};

// The uploads running, by the caller's id, so that one can be cancelled. Thread-safe.
class UploadRegistry {
 public:
  // False when an upload of that id is running already.
  bool begin(const std::string& id, std::stop_source stop);
  void end(const std::string& id);
  // Asks the upload of that id to stop; nothing when there is none.
  void cancel(const std::string& id);

 private:
  std::mutex mutex_;
  std::map<std::string, std::stop_source> running_;
};

// The name of the settings file the interface bundle carries for the host.
inline constexpr std::string_view kHostSettingsAsset = "/host-settings.json";

// The body of a small http(s) resource (at most 64 KiB) answered 200; nothing otherwise.
std::optional<std::string> fetch_small_text(const std::string& url);

}  // namespace talvo
