// The transport alone: a server with a small route table of its own.
#include "net/http_server.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "net/tests/raw_connection.hpp"
#include "testing/http_client.hpp"

namespace talvo::net {
namespace {

using talvo::testing::Headers;
using talvo::testing::HttpClient;
using talvo::testing::RawConnection;

// Builds its own router, starts the server on a free port, and runs the event loop on a separate
// thread. Tests then talk to it through HttpClient or raw sockets.
class Transport : public ::testing::Test {
 protected:
  explicit Transport(ServerOptions options = {}) {
    router_.add("GET", "/echo/{value}", Access::Public, [](RequestContext& context) {
      return Response::json(200, {{"path", context.request().path},
                                  {"value", context.param("value")},
                                  {"query", context.request().query},
                                  {"method", context.request().method}});
    });
    router_.add(
        "POST", "/small", Access::Public,
        [](RequestContext& context) { return Response::json(200, {{"size", context.request().body.size()}}); }, 16);
    router_.add("DELETE", "/nothing", Access::Public, [](RequestContext&) { return Response::no_content(); });
    server_ = std::make_unique<HttpServer>(loop_, router_, options);
    // start() runs before loop_.run on the other thread, which the server's documented call order
    // requires.
    server_->start();
    thread_ = std::thread([this] { loop_.run(); });
    // ServerOptions leaves the port at 0, so the chosen port is read back after binding.
    http_.set_base_url("http://127.0.0.1:" + std::to_string(server_->port()));
  }

  ~Transport() override {
    // The loop thread has to be joined before thread_ is destroyed, because destroying a joinable
    // std::thread terminates the program.
    stop();
  }

  // Returns early once the thread is joined, so a test can call stop() and the destructor can call
  // it again.
  void stop() {
    if (!thread_.joinable()) return;
    // HttpServer::stop must run on the I/O thread, so it is posted to the loop. finish then lets
    // the loop end, with up to 2 seconds to spare.
    loop_.post([this] {
      server_->stop();
      loop_.finish(std::chrono::seconds(2));
    });
    thread_.join();
  }

  std::uint16_t port() const { return server_->port(); }

  // Declaration order matters: members are destroyed in reverse, so server_ goes before the loop
  // and router it refers to.
  Router router_;
  EventLoop loop_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  HttpClient http_;
};

TEST_F(Transport, KeepsConnectionsAlive) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(http_.request("GET", "/echo/x").status, 200);
    if (i > 0) {
      // A count of zero new connections shows that the second and third requests reused the first
      // socket.
      EXPECT_EQ(http_.last_new_connections(), 0) << "request " << i << " opened a new connection";
    }
  }
  // Pipelined requests on one connection are answered in order.
  RawConnection raw(port());
  // Both requests go out in one write, so the server has to split them itself and answer them in
  // order.
  raw.send("GET /echo/one HTTP/1.1\r\nHost: x\r\n\r\nGET /echo/two HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(raw.read_response().find("\"value\":\"one\""), std::string::npos);
  EXPECT_NE(raw.read_response().find("\"value\":\"two\""), std::string::npos);
}

TEST_F(Transport, DecodesPathsKeepingPlusAndQueriesWithPlusAsSpace) {
  // In the path, '+' stays literal. In the query, "a+b%21" decodes to "a b!", while "%2B1" stays
  // "+1" because an escaped plus is not turned into a space.
  auto answer = http_.request("GET", "/echo/+12015550100?note=a+b%21&x=%2B1");
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.json()["value"], "+12015550100");
  EXPECT_EQ(answer.json()["query"]["note"], "a b!");
  EXPECT_EQ(answer.json()["query"]["x"], "+1");
  EXPECT_EQ(http_.request("GET", "/echo/%2B12015550100").json()["value"], "+12015550100");
}

TEST_F(Transport, RefusesMalformedEscapesWithJson) {
  // These cover a non-hex escape, a truncated escape and an escaped NUL in the path, then the same
  // kinds of fault in a query value and a query name.
  for (const char* target : {"/echo/%zz", "/echo/%4", "/echo/a%00b", "/echo/x?q=%zz", "/echo/x?%00=1"}) {
    const auto answer = http_.request("GET", target);
    EXPECT_EQ(answer.status, 400) << target;
    EXPECT_EQ(answer.json()["code"], "invalid-request") << target;
    EXPECT_FALSE(answer.json()["message"].get<std::string>().empty());
  }
}

TEST_F(Transport, UnknownRoutesAnswer404Json) {
  const auto answer = http_.request("GET", "/no/such/thing");
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.header("content-type"), "application/json");
  EXPECT_EQ(answer.json()["code"], "not-found");
}

TEST_F(Transport, AppliesTheRoutesBodyLimit) {
  // Exactly 16 bytes is at the limit and is accepted; 17 bytes is refused.
  EXPECT_EQ(http_.request("POST", "/small", std::string(16, 'x')).json()["size"], 16);
  const auto over = http_.request("POST", "/small", std::string(17, 'x'));
  EXPECT_EQ(over.status, 413);
  EXPECT_EQ(over.json()["code"], "payload-too-large");
  EXPECT_FALSE(over.json()["message"].get<std::string>().empty());

  // Chunked bodies are counted as they arrive.
  RawConnection chunked(port());
  // Each chunk is hex a, that is 10 bytes, so the second chunk brings the total to 20, past the
  // 16-byte limit. The connection is then closed, since the rest of the stream cannot be trusted.
  chunked.send("POST /small HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
               "a\r\n0123456789\r\na\r\n0123456789\r\n0\r\n\r\n");
  EXPECT_TRUE(chunked.read_response().starts_with("HTTP/1.1 413"));
  EXPECT_TRUE(chunked.closed_by_peer());
}

TEST_F(Transport, AnswersExpectContinueOnlyWithinTheLimit) {
  RawConnection within(port());
  within.send("POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  // The 5-byte body fits the limit, so the server asks for it with 100 Continue before the client
  // sends it.
  ASSERT_TRUE(within.read_head().starts_with("HTTP/1.1 100 Continue\r\n"));
  within.send("hello");
  EXPECT_NE(within.read_response().find("{\"size\":5}"), std::string::npos);

  // Over the limit the answer is 413 at once; the body is never asked for.
  RawConnection over(port());
  // The declared length alone exceeds the limit, so the answer comes without 100 Continue and
  // without waiting for the body.
  over.send("POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\nExpect: 100-continue\r\n\r\n");
  const std::string answer = over.read_response();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;
}

TEST_F(Transport, NoContentCarriesNoContentLength) {
  RawConnection raw(port());
  raw.send("DELETE /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string answer = raw.read_response();
  // The header is searched for in lowercase, so a differently cased Content-Length would be caught
  // too.
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(answer.starts_with("http/1.1 204")) << answer;
  EXPECT_EQ(answer.find("content-length"), std::string::npos) << answer;
  // The connection stays usable.
  raw.send("GET /echo/after HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(raw.read_response().find("after"), std::string::npos);
}

TEST_F(Transport, HeadAnswersTheHeadersOfGet) {
  RawConnection raw(port());
  raw.send("HEAD /echo/x HTTP/1.1\r\nHost: x\r\n\r\n");
  // Only the head is read. If a body had followed, it would end up at the front of the next
  // response read below.
  const std::string head = raw.read_head();
  EXPECT_TRUE(head.starts_with("HTTP/1.1 200")) << head;
  EXPECT_NE(head.find("Content-Length: "), std::string::npos) << head;
  // The next answer follows at once: HEAD sent no body.
  raw.send("GET /echo/next HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string next = raw.read_response();
  EXPECT_TRUE(next.starts_with("HTTP/1.1 200")) << next;
  EXPECT_NE(next.find("\"value\":\"next\""), std::string::npos) << next;
}

TEST_F(Transport, SetsCorsHeadersForAllowedOriginsOnly) {
  const auto allowed = http_.request("GET", "/echo/x", {}, {{"Origin", "talvo://localhost"}});
  EXPECT_EQ(allowed.header("access-control-allow-origin"), "talvo://localhost");
  EXPECT_EQ(allowed.header("access-control-allow-credentials"), "true");
  EXPECT_EQ(allowed.header("vary"), "Origin");

  const auto denied = http_.request("GET", "/echo/x", {}, {{"Origin", "http://evil.example"}});
  EXPECT_EQ(denied.status, 200);
  EXPECT_EQ(denied.header("access-control-allow-origin"), "");
  EXPECT_EQ(denied.header("access-control-allow-credentials"), "");

  const Headers preflight = {{"Origin", "http://127.0.0.1:4003"},
                             {"Access-Control-Request-Method", "POST"},
                             {"Access-Control-Request-Headers", "authorization,content-type,rootsource"}};
  const auto granted = http_.request("OPTIONS", "/small", {}, preflight);
  EXPECT_EQ(granted.status, 204);
  EXPECT_EQ(granted.header("access-control-allow-origin"), "http://127.0.0.1:4003");
  EXPECT_NE(granted.header("access-control-allow-headers").find("rootsource"), std::string::npos);
  EXPECT_NE(granted.header("access-control-allow-methods").find("POST"), std::string::npos);

  const auto refused = http_.request("OPTIONS", "/small", {}, {{"Origin", "http://evil.example"},
                                                               {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(refused.header("access-control-allow-origin"), "");
  EXPECT_EQ(refused.header("access-control-allow-methods"), "");
}

TEST_F(Transport, RefusesOversizedHeadersAndMalformedRequests) {
  // 20000 bytes exceeds the default header limit of 16 * 1024 = 16384 bytes, so the answer is 431.
  const auto big = http_.request("GET", "/echo/x", {}, {{"X-Filler", std::string(20000, 'a')}});
  EXPECT_EQ(big.status, 431);
  EXPECT_EQ(big.json()["code"], "headers-too-large");

  // These cover a request line that is not HTTP, a header line without a colon, and a non-numeric
  // Content-Length.
  for (const char* garbage : {"NOT HTTP AT ALL\r\n\r\n", "GET /echo/x HTTP/1.1\r\nBad Header Line\r\n\r\n",
                              "POST /small HTTP/1.1\r\nContent-Length: abc\r\n\r\n"}) {
    RawConnection raw(port());
    raw.send(garbage);
    const std::string answer = raw.read_response();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << garbage << " → " << answer;
    EXPECT_NE(answer.find("invalid-request"), std::string::npos);
  }
  // Asterisk-form and absolute-form targets do not start with '/', so parse_target refuses them.
  for (const char* target : {"*", "http://127.0.0.1/echo/x"}) {
    RawConnection raw(port());
    raw.send(std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(raw.read_response().starts_with("HTTP/1.1 400")) << target;
  }
}

TEST_F(Transport, UpgradesOfUnknownPathsAreNotFound) {
  RawConnection raw(port());
  raw.send("GET /echo/x HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
  // This fixture registers no upgrade handler, so even a well-formed WebSocket upgrade on a routed
  // path answers 404.
  EXPECT_TRUE(raw.read_response().starts_with("HTTP/1.1 404"));
}

TEST_F(Transport, StopClosesIdleConnections) {
  RawConnection raw(port());
  raw.send("GET /echo/x HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(raw.read_response().starts_with("HTTP/1.1 200"));
  stop();
  EXPECT_TRUE(raw.closed_by_peer());
  // After stop the listening socket is closed too, so a new connection fails.
  EXPECT_FALSE(RawConnection(port()).connected());
}

class TransportTimeouts : public Transport {
 protected:
  // Both timeouts are cut to 1 second so that the test below finishes within a few seconds.
  TransportTimeouts() : Transport(ServerOptions{.idle_timeout = std::chrono::seconds(1),
                                                .transfer_timeout = std::chrono::seconds(1)}) {}
};

// Four cases are tried: no bytes at all, a header cut off midway, a body that stops at 3 of 10
// bytes, and a kept-alive connection after a full answer. Each one must be closed by the server
// within 5 seconds.
TEST_F(TransportTimeouts, ClosesConnectionsThatIdleOrStall) {
  RawConnection silent(port());
  RawConnection half_header(port());
  half_header.send("GET /echo/x HTTP/1.1\r\nHost:");
  RawConnection half_body(port());
  half_body.send("POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
  RawConnection kept(port());
  kept.send("GET /echo/x HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(kept.read_response().starts_with("HTTP/1.1 200"));
  for (RawConnection* connection : {&silent, &half_header, &half_body, &kept}) {
    EXPECT_TRUE(connection->closed_by_peer(std::chrono::seconds(5)));
  }
}

}  // namespace
}  // namespace talvo::net
