/*
 * Unit tests of the hub protocol with no network: record splitting across feeds and its pending
 * limit, handshake acceptance and its error texts, classification of client records, and the exact
 * JSON of each server frame. record_json checks that a frame ends with the separator and parses
 * the text before it.
 */
#include "realtime/hub_protocol.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace talvo::hub {
namespace {

nlohmann::json record_json(const std::string& frame) {
  EXPECT_FALSE(frame.empty());
  EXPECT_EQ(frame.back(), kRecordSeparator);
  return nlohmann::json::parse(frame.substr(0, frame.size() - 1));
}

TEST(RecordSplitter, HandsOutWholeRecordsAcrossFeeds) {
  RecordSplitter splitter;
  // The first feed yields the ping record and keeps the partial "{\"ty" pending, so next then
  // returns nullopt.
  ASSERT_TRUE(splitter.feed("{\"type\":6}\x1e{\"ty"));
  EXPECT_EQ(splitter.next(), "{\"type\":6}");
  EXPECT_EQ(splitter.next(), std::nullopt);
  // This completes the close record. The doubled separator then yields an empty record, returned
  // as "" rather than nullopt.
  ASSERT_TRUE(splitter.feed("pe\":7}\x1e\x1e"));
  EXPECT_EQ(splitter.next(), "{\"type\":7}");
  EXPECT_EQ(splitter.next(), "");
  EXPECT_EQ(splitter.next(), std::nullopt);
}

TEST(RecordSplitter, RefusesAnUnfinishedRecordBeyondTheLimit) {
  // With a limit of 8, eight pending bytes fit, and a ninth unfinished byte makes feed return
  // false.
  RecordSplitter splitter(8);
  EXPECT_TRUE(splitter.feed("12345678"));
  EXPECT_FALSE(splitter.feed("9"));
  RecordSplitter finished(8);
  // The 20 bytes before the separator form a finished record. Only the 4-byte tail stays pending,
  // under the limit of 8.
  EXPECT_TRUE(finished.feed(std::string(20, 'x') + "\x1e" + "1234"));  // only the tail counts
}

TEST(Handshake, AcceptsJsonVersionOne) {
  EXPECT_EQ(check_handshake(R"({"protocol":"json","version":1})"), std::nullopt);
  // Key order and extra keys do not affect acceptance.
  EXPECT_EQ(check_handshake(R"({"version":1,"protocol":"json","extra":true})"), std::nullopt);
}

TEST(Handshake, ExplainsWhatItRefuses) {
  struct Case {
    const char* record;
    const char* says;
  };
  for (const Case& c : {Case{R"({"protocol":"messagepack","version":1})", "'messagepack' is not supported"},
                        Case{R"({"protocol":"json","version":2})", "version 2"},
                        Case{R"({"protocol":"json"})", "no version"}, Case{R"({"protocol":"json","version":"1"})", "no version"},
                        Case{R"({"version":1})", "no protocol"}, Case{R"({"protocol":1,"version":1})", "no protocol"},
                        Case{"[1,2]", "not a JSON object"}, Case{"{", "not a JSON object"},
                        Case{"", "not a JSON object"}}) {
    const auto error = check_handshake(c.record);
    ASSERT_TRUE(error) << c.record;
    EXPECT_NE(error->find(c.says), std::string::npos) << c.record << " → " << *error;
  }
}

TEST(ClientMessages, AreClassifiedByType) {
  struct Case {
    const char* record;
    MessageKind kind;
  };
  for (const Case& c : {Case{R"({"type":6})", MessageKind::Ping}, Case{R"({"type":7})", MessageKind::Close},
                        Case{R"({"type":7,"error":"x"})", MessageKind::Close},
                        Case{R"({"type":1,"target":"Send","arguments":[]})", MessageKind::Invocation},
                        Case{R"({"type":4,"invocationId":"1","target":"S"})", MessageKind::Invocation},
                        Case{R"({"type":3,"invocationId":"1"})", MessageKind::Other},
                        Case{R"({"type":"6"})", MessageKind::Malformed}, Case{R"({})", MessageKind::Malformed},
                        Case{R"([6])", MessageKind::Malformed}, Case{"not json", MessageKind::Malformed}}) {
    EXPECT_EQ(parse_client_message(c.record).kind, c.kind) << c.record;
  }
  const ClientMessage call = parse_client_message(R"({"type":1,"invocationId":"7","target":"Echo","arguments":[]})");
  EXPECT_EQ(call.invocation_id, "7");
  EXPECT_EQ(call.target, "Echo");
}

TEST(Frames, InvocationCarriesExactlyOneArgument) {
  for (const nlohmann::json& argument :
       {nlohmann::json{{"userId", "u1"}}, nlohmann::json::array({1, 2}), nlohmann::json("ws-1"), nlohmann::json()}) {
    const auto message = record_json(invocation("user-profile-photo-upload", argument));
    EXPECT_EQ(message["type"], 1);
    EXPECT_EQ(message["target"], "user-profile-photo-upload");
    ASSERT_TRUE(message["arguments"].is_array());
    ASSERT_EQ(message["arguments"].size(), 1u) << message.dump();
    EXPECT_EQ(message["arguments"][0], argument);
    // Server invocations carry no invocationId, so the client sends no completion back.
    EXPECT_FALSE(message.contains("invocationId"));
  }
}

TEST(Frames, InvalidUtf8InAnArgumentIsReplacedNotThrown) {
  const auto message = record_json(invocation("e", nlohmann::json("bad \xff byte")));
  // Building the frame must not throw, and the invalid \xff byte must not survive into the
  // argument.
  EXPECT_EQ(message["arguments"][0].get<std::string>().find('\xff'), std::string::npos);
}

TEST(Frames, HandshakePingAndClose) {
  EXPECT_EQ(handshake_ok(), "{}\x1e");
  EXPECT_EQ(record_json(handshake_error("nope")), (nlohmann::json{{"error", "nope"}}));
  EXPECT_EQ(ping(), "{\"type\":6}\x1e");
  // A normal close carries allowReconnect and no error key; an error close carries the error and
  // omits allowReconnect.
  EXPECT_EQ(record_json(close({}, true)), (nlohmann::json{{"type", 7}, {"allowReconnect", true}}));
  EXPECT_EQ(record_json(close("boom", false)), (nlohmann::json{{"type", 7}, {"error", "boom"}}));
  const auto completion = record_json(completion_error("3", "no such method"));
  // Type 3 is the completion answering the client's invocation id.
  EXPECT_EQ(completion["type"], 3);
  EXPECT_EQ(completion["invocationId"], "3");
  EXPECT_EQ(completion["error"], "no such method");
}

}  // namespace
}  // namespace talvo::hub
