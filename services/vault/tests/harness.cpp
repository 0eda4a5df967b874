/*
 * Test helpers that drive the vault routes in one process without a network. VaultHarness builds a
 * temporary data directory, a migrated store and a ServiceContext wired to a RecordingHub, a
 * ManualScheduler and token checks where the bearer token is the user id. request parses a target
 * string into a Request, dispatches it through the router and runs the scheduler at the current
 * instant, so answers that wait on background jobs arrive. The upload helpers build resumable
 * chunk requests as a multipart form and complete the file. Time moves only when a test calls
 * advance.
 */
#include "harness.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "content/content_service.hpp"
#include "core/random.hpp"
#include "people/people_service.hpp"
#include "vault/vault_service.hpp"
#include "vault_storage/vault_storage_service.hpp"

namespace talvo::testing {
namespace {

// The bytes the network layer would send for a file answer.
std::string file_answer_bytes(const FileBody& part) {
  // Reads part.length bytes starting at part.offset, as the file answer names them.
  std::ifstream in(part.path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(part.offset));
  std::string bytes(part.length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A short read is reported as a test failure, and the bytes are cut to what was actually read
  // (never below zero).
  EXPECT_EQ(static_cast<std::uint64_t>(in.gcount()), part.length) << "file answer beyond " << part.path;
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// -1 marks a character that is not a hexadecimal digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form-style decoding: '+' becomes a space and %XX becomes its byte only when both following
// characters are hex digits; any other '%' is copied as it is. Example: "a%2Fb+c" gives "a/b c".
std::string decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  // The casts to unsigned char keep std::tolower defined for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void RecordingHub::publish(const std::vector<std::string>& user_ids, std::string_view event,
                           const nlohmann::json& argument) {
  // Events are kept in publish order with their recipients and argument, for tests to inspect.
  events.push_back({user_ids, std::string(event), argument});
}

std::vector<std::string> RecordingHub::names() const {
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(e.name);
  return out;
}

std::vector<RecordingHub::Event> RecordingHub::named(std::string_view name) const {
  std::vector<Event> out;
  for (const Event& e : events) {
    if (e.name == name) out.push_back(e);
  }
  return out;
}

// The order counter breaks ties between tasks due at the same instant, so they run in the order
// they were scheduled.
void ManualScheduler::after(std::chrono::milliseconds delay, std::function<void()> task) {
  tasks_.push_back({now_ + delay, next_order_++, std::move(task)});
}

// Runs due tasks one at a time, earliest first. The clock is set to each task's due time before it
// runs, so tasks it schedules are timed from there and also run in this call if they fall inside
// the span. advance(0) runs only what is due now.
void ManualScheduler::advance(std::chrono::milliseconds span) {
  const auto until = now_ + span;
  while (true) {
    auto next = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == tasks_.end() || next->due > until) break;
    now_ = next->due;
    auto run = std::move(next->run);
    // The task is taken out before it runs, because running it may add tasks and invalidate the
    // iterator.
    tasks_.erase(next);
    run();
  }
  now_ = until;
}

// A token is accepted only if it is one of the added user ids, and the principal's id is the token
// itself.
std::optional<Principal> UserIdTokens::verify(std::string_view bearer_token) const {
  if (users.find(bearer_token) == users.end()) return std::nullopt;
  return Principal{std::string(bearer_token), "+12015550100", false};
}

nlohmann::json Call::json() const {
  // Parsing without exceptions: invalid JSON fails the test and returns a discarded value.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << body.substr(0, 200);
  return parsed;
}

// Header names are matched ignoring case; a missing header gives an empty string.
std::string Call::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return {};
}

// configure runs after the defaults are set, so a test can replace them; the database is always
// created in the harness's own temporary directory.
VaultHarness::VaultHarness(std::function<void(Config&)> configure)
    : data_dir_(std::filesystem::temp_directory_path() / ("talvo-vault-test-" + random_hex(8))) {
  std::filesystem::create_directories(data_dir_);
  config.data_dir = data_dir_;
  config.public_base_url = "http://127.0.0.1:8600";
  if (configure) configure(config);
  store = std::make_unique<Store>(data_dir_ / "talvo.db");
  migrate_people(*store);
  migrate_vault(*store);
  migrate_vault_storage(*store);
  context = std::make_unique<ServiceContext>(ServiceContext{config, *store, hub, clock, scheduler, workers, workers});
  router.set_verifier(&tokens);
  register_vault_routes(router, *context);
  register_vault_storage_routes(router, *context);
  register_content_routes(router, *context);
}

// Routes go first, because they refer to the context, then the context, then the store it refers
// to. Errors removing the directory are ignored so the destructor never throws.
VaultHarness::~VaultHarness() {
  router = Router();
  context.reset();
  store.reset();
  std::error_code ignored;
  std::filesystem::remove_all(data_dir_, ignored);
}

std::string VaultHarness::add_user() {
  const std::string id = random_hex(12);
  // Each user gets a row in users and a token equal to its id.
  store->prepare("INSERT INTO users (user_id) VALUES (?1)").bind(1, id).run();
  tokens.users.insert(id);
  return id;
}

// Query pairs are decoded with decode; a pair without '=' gets an empty value, and a repeated name
// keeps its last value. Header names are lowercased, and a non-empty token adds a bearer
// authorization header.
Call VaultHarness::request(std::string_view method, std::string_view target, std::string_view token, std::string body,
                           std::vector<std::pair<std::string, std::string>> headers) {
  Request req;
  req.method = std::string(method);
  const std::size_t question = target.find('?');
  req.path = decode(target.substr(0, question));
  if (question != std::string_view::npos) {
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      const std::size_t eq = pair.find('=');
      req.query[decode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
      query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    }
  }
  for (auto& [name, value] : headers) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    req.headers.emplace_back(name, value);
  }
  if (!token.empty()) req.headers.emplace_back("authorization", "Bearer " + std::string(token));
  req.body = std::move(body);
  // Fails the test when the body is larger than the matched route would accept.
  EXPECT_LE(req.body.size(), router.find(req.method, req.path).body_limit()) << "body above the route's limit";
  std::optional<Response> response;
  router.dispatch(req, router.find(req.method, req.path), [&response](Response answer) { response = std::move(answer); });
  scheduler.advance(std::chrono::milliseconds(0));  // the answers that wait for a background job
  // No answer even after running the scheduler fails the test and returns an empty Call.
  if (!response) {
    ADD_FAILURE() << "no answer to " << method << ' ' << target;
    return Call{};
  }
  // A file answer is read from disk so tests see the bytes as a client would.
  return Call{response->status, response->file ? file_answer_bytes(*response->file) : response->body,
              response->content_type, response->headers, response->file.has_value()};
}

Call VaultHarness::send(std::string_view method, std::string_view target, std::string_view token,
                        const nlohmann::json& body) {
  return request(method, target, token, body.dump(), {{"content-type", "application/json"}});
}

std::string VaultHarness::create_folder(std::string_view token, std::string_view name) {
  const Call call = send("POST", "/household/categories", token, {{"name", name}});
  EXPECT_EQ(call.status, 200) << call.body;
  // An answer without category_id gives an empty id.
  return call.json().value("category_id", "");
}

nlohmann::json VaultHarness::create_file(std::string_view token, std::string_view category_id, std::string_view name,
                                         std::string_view content_type, std::int64_t size) {
  const Call call = send("POST", "/household/files", token,
                         {{"category_id", category_id},
                          {"files",
                           {{{"name", name},
                             {"content_type", content_type},
                             {"size", size},
                             {"description", ""},
                             {"correlation_id", random_uuid()}}}}});
  EXPECT_EQ(call.status, 200) << call.body;
  const auto records = call.json();
  // The first created record, or null JSON when the answer is not a non-empty array.
  return records.is_array() && !records.empty() ? records[0] : nlohmann::json();
}

Call VaultHarness::send_chunk(std::string_view token, std::string_view file_id, std::int64_t number,
                              std::int64_t total_size, std::string_view bytes, std::int64_t chunk_size) {
  return send_chunk_at(token, "/vault-files/files/" + std::string(file_id), number, total_size, bytes, chunk_size);
}

Call VaultHarness::send_chunk_at(std::string_view token, std::string_view file_path, std::int64_t number,
                                 std::int64_t total_size, std::string_view bytes, std::int64_t chunk_size) {
  // Integer division with at least one chunk: 2.5 MiB at 1 MiB chunks gives 2, the last chunk
  // carrying the rest. The identifier depends only on the total size.
  const std::int64_t total_chunks = std::max<std::int64_t>(total_size / chunk_size, 1);
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"resumableChunkNumber", std::to_string(number)},
      {"resumableChunkSize", std::to_string(chunk_size)},
      {"resumableCurrentChunkSize", std::to_string(bytes.size())},
      {"resumableTotalSize", std::to_string(total_size)},
      {"resumableType", "application/octet-stream"},
      {"resumableIdentifier", std::to_string(total_size) + "-file"},
      {"resumableFilename", "file.bin"},
      {"resumableRelativePath", "file.bin"},
      {"resumableTotalChunks", std::to_string(total_chunks)},
  };
  // The resumable fields go both into the query string and into the form body.
  std::string target = std::string(file_path) + "/contents/?";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    target += (i ? "&" : "") + fields[i].first + "=" + fields[i].second;
  }
  const std::string boundary = "----TalvoBoundary" + random_hex(8);
  return request("POST", target, token, chunk_form(boundary, fields, "file.bin", bytes),
                 {{"content-type", "multipart/form-data; boundary=" + boundary}});
}

Call VaultHarness::complete(std::string_view token, std::string_view file_id) {
  return complete_at(token, "/vault-files/files/" + std::string(file_id));
}

Call VaultHarness::complete_at(std::string_view token, std::string_view file_path) {
  return request("PUT", std::string(file_path) + "/complete", token, "", {{"content-type", "application/json"}});
}

void VaultHarness::upload_contents(std::string_view token, std::string_view file_path, std::string_view bytes) {
  // The same split as send_chunk_at's chunk count: 2.5 MiB is sent as 1 MiB then 1.5 MiB, and
  // empty contents as one empty chunk, before the file is completed.
  constexpr std::size_t chunk = 1 << 20;
  const std::size_t count = std::max<std::size_t>(bytes.size() / chunk, 1);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t from = k * chunk;
    const std::size_t to = k + 1 == count ? bytes.size() : from + chunk;
    const Call sent = send_chunk_at(token, file_path, static_cast<std::int64_t>(k + 1),
                                    static_cast<std::int64_t>(bytes.size()), bytes.substr(from, to - from));
    EXPECT_EQ(sent.status, 200) << sent.body;
  }
  const Call done = complete_at(token, file_path);
  EXPECT_EQ(done.status, 200) << done.body;
}

nlohmann::json VaultHarness::upload(std::string_view token, std::string_view category_id, std::string_view name,
                                    std::string_view content_type, std::string_view bytes) {
  nlohmann::json record = create_file(token, category_id, name, content_type, static_cast<std::int64_t>(bytes.size()));
  upload_contents(token, "/vault-files/files/" + record.value("file_id", ""), bytes);
  return record;
}

nlohmann::json VaultHarness::find_in_list(std::string_view token, std::string_view file_id) {
  const Call list = get("/household/files", token);
  for (const auto& folder : list.json()) {
    for (const auto& file : folder["files"]) {
      // The list is an array of folders, each with a files array; null JSON is returned when the
      // id is in none of them.
      if (file["file_id"] == file_id) return file;
    }
  }
  return nullptr;
}

std::string solid_jpeg(int width, int height) {
  // A pixbuf without alpha, filled with one colour and encoded as JPEG; the buffer and the pixbuf
  // are freed before returning.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x88aa33ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, nullptr));
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// Each field is its own form part, followed by the part named "file" with the bytes, and the body
// ends with the closing boundary marked by "--".
std::string chunk_form(std::string_view boundary, const std::vector<std::pair<std::string, std::string>>& fields,
                       std::string_view file_name, std::string_view bytes) {
  std::string body;
  for (const auto& [name, value] : fields) {
    body.append("--").append(boundary).append("\r\nContent-Disposition: form-data; name=\"").append(name);
    body.append("\"\r\n\r\n").append(value).append("\r\n");
  }
  body.append("--").append(boundary).append("\r\nContent-Disposition: form-data; name=\"file\"; filename=\"");
  body.append(file_name).append("\"\r\nContent-Type: application/octet-stream\r\n\r\n");
  body.append(bytes).append("\r\n--").append(boundary).append("--\r\n");
  return body;
}

}  // namespace talvo::testing
