#pragma once
// A libcurl client for tests: one handle, so consecutive requests reuse the connection.
#include <memory>
#include <string>
#include <string_view>

#include "testing/test_server.hpp"

namespace talvo::testing {

class HttpClient {
 public:
  explicit HttpClient(std::string base_url = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void set_base_url(std::string base_url);
  // status 0 when no answer came (connection refused, timeout).
  HttpResult request(std::string_view method, std::string_view path, std::string_view body = {},
                     const Headers& headers = {});
  // Connections the last request had to open (0 when it reused a kept-alive one).
  [[nodiscard]] long last_new_connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The bearer header for `token`, or nothing when it is empty.
Headers bearer(std::string_view token);

}  // namespace talvo::testing
