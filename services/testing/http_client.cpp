/*
 * Sends test HTTP requests through a single libcurl easy handle kept in Impl. Each request clears
 * the handle's options but keeps the handle itself, so libcurl can reuse a kept-alive connection,
 * and it records how many new connections the request opened. Two callbacks collect the response
 * body and the response headers into the HttpResult being built, with header names lower-cased.
 * Global libcurl setup runs once per process, before the first handle is created.
 */
#include "testing/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace talvo::testing {
namespace {

// libcurl calls this once per body chunk. Returning the full byte count tells it everything was
// consumed; returning a smaller count would abort the transfer.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// libcurl calls this once per header line, including the status line and the blank line at the
// end; lines without a colon add nothing.
std::size_t collect_header(char* data, std::size_t size, std::size_t count, void* target) {
  auto& headers = *static_cast<Headers*>(target);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) headers.clear();  // a new status line (after 100 Continue)
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    // Lower-casing lets HttpResult::header match by exact comparison, so "Content-Type:
    // text/plain" is stored under "content-type".
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // Strips the trailing CR/LF, so "Content-Length: 12\r\n" yields the value "12".
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
      value.remove_suffix(1);
    }
    headers.emplace_back(std::move(name), std::string(value));
  }
  return size * count;
}

// Frees the header list when request returns, which is after curl_easy_perform has finished using
// it.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

}  // namespace

struct HttpClient::Impl {
  std::string base_url;
  CURL* curl = nullptr;
  // Set from CURLINFO_NUM_CONNECTS after each request that gets an answer; a request that fails at
  // the transport level leaves the previous value in place.
  long new_connections = 0;
};

HttpClient::HttpClient(std::string base_url) : impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  // curl_global_init must run before any handle is created and is not thread-safe, so call_once
  // runs it only once across all clients.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->base_url = std::move(base_url);
  impl_->curl = curl_easy_init();
}

HttpClient::~HttpClient() { curl_easy_cleanup(impl_->curl); }

void HttpClient::set_base_url(std::string base_url) { impl_->base_url = std::move(base_url); }

long HttpClient::last_new_connections() const { return impl_->new_connections; }

HttpResult HttpClient::request(std::string_view method, std::string_view path, std::string_view body,
                               const Headers& headers) {
  CURL* curl = impl_->curl;
  // The reset clears options left by the previous call, such as NOBODY or a custom verb, but keeps
  // libcurl's connection cache, which is what makes reuse possible.
  curl_easy_reset(curl);
  const std::string url = impl_->base_url + std::string(path);
  const std::string verb(method);
  HttpResult result;
  HeaderList list;
  for (const auto& [name, value] : headers) list.add(name + ": " + value);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.list);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  // Makes timeouts work without signals, which matters in a multi-threaded test process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Sends paths containing "../" or "/./" unchanged instead of letting libcurl normalize them.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
  // Examples: "PUT" with a body gets POSTFIELDS plus the custom verb. "POST" with an empty body
  // gets a zero size, so libcurl does not try to read a body from elsewhere. "DELETE" without a
  // body only sets the custom verb.
  if (verb == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (!body.empty() || verb == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    if (verb != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
  } else if (verb != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }
  // On a transport failure, whatever partial body or headers arrived are dropped and the result
  // has status 0.
  if (curl_easy_perform(curl) != CURLE_OK) return HttpResult{};
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Reads 0 when the request reused an open connection.
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &impl_->new_connections);
  result.status = static_cast<int>(status);
  return result;
}

// With an empty token no Authorization header is sent at all.
Headers bearer(std::string_view token) {
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + std::string(token)}};
}

}  // namespace talvo::testing
