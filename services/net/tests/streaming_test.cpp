// Answers read from files as they are sent, and request bodies written to files as they arrive.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "net/http_server.hpp"
#include "net/tests/raw_connection.hpp"
#include "testing/http_client.hpp"
#include "testing/support.hpp"

namespace talvo::net {
namespace {

namespace fs = std::filesystem;
using talvo::testing::HttpClient;
using talvo::testing::RawConnection;

constexpr std::size_t MiB = 1 << 20;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that show a shifted, truncated or reordered copy: every position differs from its neighbours.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
  return bytes;
}

std::uint64_t number_query(const RequestContext& call, const std::string& name) {
  return std::stoull(call.query(name).value_or("0"));
}

class Streaming : public ::testing::Test {
 protected:
  Streaming() {
    fs::create_directories(bodies_);
    router_.add("GET", "/file/{name}", Access::Public, [this](RequestContext& call) {
      Response answer = Response::file_part("application/octet-stream", dir_ / call.param("name"),
                                            number_query(call, "offset"), number_query(call, "length"));
      answer.headers.emplace_back("X-Part", "yes");
      return answer;
    });
    const auto next_body_path = [this] { return bodies_ / ("body-" + std::to_string(++bodies_made_)); };
    // Reports what arrived and keeps a copy, since the body file goes once the answer is given;
    // it answers from a later turn of the loop, as handlers waiting for a worker do.
    router_.add_streamed("POST", "/upload", Access::Public, 64 * MiB, next_body_path,
                         [this](RequestContext& call, Reply reply) {
                           loop_.post([this, reply, &request = call.request()] {
                             const fs::path& file = request.body_file;
                             fs::copy_file(file, dir_ / "copy", fs::copy_options::overwrite_existing);
                             reply(Response::json(200, {{"file_size", fs::file_size(file)},
                                                        {"in_memory", request.body.size()}}));
                           });
                         });
    router_.add_streamed("POST", "/keep", Access::Public, 1 * MiB, next_body_path,
                         [this](RequestContext& call, Reply reply) {
                           fs::rename(call.request().body_file, dir_ / "kept");
                           reply(Response::no_content());
                         });
    router_.add_streamed("POST", "/private", Access::User, 2048 * MiB, next_body_path,
                         [](RequestContext&, Reply reply) { reply(Response::no_content()); });
    server_ = std::make_unique<HttpServer>(loop_, router_, ServerOptions{});
    server_->start();
    thread_ = std::thread([this] { loop_.run(); });
    http_.set_base_url("http://127.0.0.1:" + std::to_string(server_->port()));
  }

  ~Streaming() override {
    loop_.post([this] {
      server_->stop();
      loop_.finish(std::chrono::seconds(2));
    });
    thread_.join();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  [[nodiscard]] std::uint16_t port() const { return server_->port(); }

  [[nodiscard]] std::size_t bodies_on_disk() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(bodies_), fs::directory_iterator()));
  }

  // Waits until a body file in the bodies folder holds at least `size` bytes.
  bool body_file_reaches(std::uintmax_t size) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(bodies_)) {
        std::error_code error;
        if (fs::file_size(entry.path(), error) >= size && !error) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  fs::path dir_ = talvo::testing::make_temp_dir("talvo-streaming");
  fs::path bodies_ = dir_ / "bodies";
  int bodies_made_ = 0;
  Router router_;
  EventLoop loop_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  HttpClient http_;
};

TEST_F(Streaming, AFileAnswerIsReadFromDiskWhileItIsSent) {
  // Far larger than what the socket buffers between server and client can hold.
  constexpr std::uint64_t size = 256 * MiB;
  const fs::path big = dir_ / "big";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);  // sparse: costs no disk
    ::close(fd);
  }
  RawConnection raw(port());
  raw.send("GET /file/big?length=" + std::to_string(size) + " HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string head = raw.read_head();
  ASSERT_TRUE(head.starts_with("HTTP/1.1 200")) << head;
  EXPECT_NE(head.find("Content-Length: " + std::to_string(size)), std::string::npos) << head;
  ASSERT_EQ(raw.read_exactly(64 * 1024), std::string(64 * 1024, '\0'));

  // The answer has begun; the end of the file changes now. A server that had read the whole
  // file before answering would still send zeros there.
  const std::string marker = "written after the answer began";
  {
    const int fd = ::open(big.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, marker.data(), marker.size(), static_cast<off_t>(size - marker.size())),
              static_cast<ssize_t>(marker.size()));
    ::close(fd);
  }
  ASSERT_TRUE(raw.skip(size - 64 * 1024 - marker.size()));
  EXPECT_EQ(raw.read_exactly(marker.size()), marker);

  // The connection is kept for the next request.
  raw.send("GET /file/big?offset=" + std::to_string(size - 7) + "&length=7 HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string next = raw.read_response();
  EXPECT_TRUE(next.starts_with("HTTP/1.1 200")) << next;
  EXPECT_TRUE(next.ends_with("began")) << next;
}

TEST_F(Streaming, AFileAnswerSendsExactlyItsPartWithTheHandlersHeaders) {
  const std::string bytes = pattern(300000);
  write_file(dir_ / "data", bytes);
  struct Case {
    std::uint64_t offset;
    std::uint64_t length;
  };
  for (const Case c : {Case{0, bytes.size()}, Case{0, 1}, Case{123457, 65536 * 2 + 5}, Case{bytes.size() - 1, 1},
                       Case{17, 0}}) {
    const auto answer = http_.request("GET", "/file/data?offset=" + std::to_string(c.offset) +
                                                 "&length=" + std::to_string(c.length));
    ASSERT_EQ(answer.status, 200) << c.offset << "+" << c.length;
    EXPECT_EQ(answer.body, bytes.substr(c.offset, c.length)) << c.offset << "+" << c.length;
    EXPECT_EQ(answer.header("content-type"), "application/octet-stream");
    EXPECT_EQ(answer.header("x-part"), "yes");
    EXPECT_EQ(http_.last_new_connections(), c.offset == 0 && c.length == bytes.size() ? 1 : 0);
  }

  RawConnection raw(port());
  raw.send("HEAD /file/data?length=1000 HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string head = raw.read_head();
  EXPECT_TRUE(head.starts_with("HTTP/1.1 200")) << head;
  EXPECT_NE(head.find("Content-Length: 1000\r\n"), std::string::npos) << head;
  raw.send("GET /file/data?length=3 HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(raw.read_response().ends_with(bytes.substr(0, 3)));  // no body came after the HEAD
}

TEST_F(Streaming, AFileAnswerWhoseFileIsGoneOrShortIsNotFound) {
  write_file(dir_ / "short", "12345");
  for (const char* target : {"/file/missing?length=1", "/file/short?length=6", "/file/short?offset=6&length=0",
                             "/file/short?offset=4&length=2"}) {
    const auto answer = http_.request("GET", target);
    EXPECT_EQ(answer.status, 404) << target;
    EXPECT_EQ(answer.json()["code"], "not-found") << target;
  }
}

TEST_F(Streaming, AStreamedBodyIsOnDiskBeforeItHasFullyArrived) {
  const std::string body = pattern(8 * MiB + 3);
  RawConnection raw(port());
  raw.send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  raw.send(std::string_view(body).substr(0, 4 * MiB));
  // Half the body has been sent and nothing answered yet: it is in the file already.
  EXPECT_TRUE(body_file_reaches(4 * MiB));
  raw.send(std::string_view(body).substr(4 * MiB));
  const std::string answer = raw.read_response();
  ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  const auto json = nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
  EXPECT_EQ(json["file_size"], body.size());
  EXPECT_EQ(json["in_memory"], 0);
  EXPECT_EQ(read_file(dir_ / "copy"), body);
  // The handler left the file where it was: it went with the answer.
  EXPECT_EQ(bodies_on_disk(), 0u);

  // A chunked body, then an empty one, on the same connection.
  raw.send("POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
           "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
  EXPECT_TRUE(raw.read_response().starts_with("HTTP/1.1 200"));
  EXPECT_EQ(read_file(dir_ / "copy"), "hello world");
  raw.send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  EXPECT_NE(raw.read_response().find("\"file_size\":0"), std::string::npos);
  EXPECT_EQ(bodies_on_disk(), 0u);
}

TEST_F(Streaming, AHandlerMayKeepTheStreamedBody) {
  const std::string body = pattern(MiB);
  const auto answer = http_.request("POST", "/keep", body);
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(read_file(dir_ / "kept"), body);
  EXPECT_EQ(bodies_on_disk(), 0u);
}

TEST_F(Streaming, AStreamedBodyIsRefusedBeforeItIsReadAndLeavesNoFile) {
  struct Case {
    std::string request;
    const char* status;
  };
  for (const Case& c : {
           // No token for a signed-in route: the gigabyte is never asked for.
           Case{"POST /private HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n", "401"},
           Case{"POST /private HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer nonsense\r\n"
                "Content-Length: 1073741824\r\nExpect: 100-continue\r\n\r\n",
                "401"},
           Case{"POST /keep HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n", "413"},
           // Counted as it arrives: the partial file goes too.
           Case{"POST /keep HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" +
                    std::string(MiB, 'a') + "\r\n1\r\nb\r\n0\r\n\r\n",
                "413"},
       }) {
    RawConnection raw(port());
    raw.send(c.request);
    const std::string answer = raw.read_response();
    EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.1 ") + c.status)) << c.request.substr(0, 80) << " → " << answer;
    EXPECT_TRUE(raw.closed_by_peer());
    EXPECT_EQ(bodies_on_disk(), 0u) << c.request.substr(0, 80);
  }
}

}  // namespace
}  // namespace talvo::net
