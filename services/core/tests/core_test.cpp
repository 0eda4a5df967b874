/*
 * Unit tests for the core helpers: hashing and random identifiers, phone number and client ID
 * checks, nullable text fields, ISO 8601 reading and writing, the frozen clock, depth-limited JSON
 * parsing, and exclusive store locking. Most tests are tables of cases checked with EXPECT and
 * tagged with their input, so each failing case is reported on its own rather than stopping at the
 * first.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/http.hpp"
#include "core/json_parse.hpp"
#include "core/random.hpp"
#include "core/validate.hpp"
#include "store/store.hpp"

#include <filesystem>

namespace talvo {
namespace {

TEST(Sha256, MatchesKnownDigests) {
  // These are the standard SHA-256 test vectors for the empty message and "abc".
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RandomUuid, IsVersionFourInCanonicalForm) {
  // The regex pins the version nibble to 4 and the variant nibble to 8, 9, a or b, in lower case.
  // The second call differing only checks that the values are not constant.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string first = random_uuid();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, random_uuid());
}

TEST(RandomDigits, AreDigitsOfTheRequestedLength) {
  // Only the length and the digit alphabet are checked here, not how the digits are distributed.
  const std::string code = random_digits(6);
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
}

TEST(E164, AcceptsOnlyPlusAndSevenToFifteenDigits) {
  struct Case {
    const char* number;
    bool valid;
  };
  // The boundaries are 7 digits (+1234567) accepted and 6 refused, 15 accepted and 16 refused. A
  // leading zero after the plus, spaces, letters, a missing or doubled plus and the empty text are
  // refused.
  const Case cases[] = {
      {"+12015550100", true},  {"+4420794600", true},       {"+1234567", true},      {"+123456789012345", true},
      {"12015550100", false},  {"+1234566", true},          {"+123456", false},      {"+1234567890123456", false},
      {"+0201555010", false},  {"+1 201 555 0100", false},  {"+1201555010a", false}, {"", false},
      {"+", false},            {"++12015550100", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_e164(c.number), c.valid) << c.number;
}

TEST(ClientMadeId, IsAnyUuidOfVersionOneToFiveOrTheNilUuid) {
  struct Case {
    const char* id;
    bool client_made;
  };
  // Upper-case hex, versions 1 to 5 and the nil UUID are accepted. Versions 0 and 6, variant
  // nibble c, a missing hyphen, a non-hex or extra character, and a 24-hex-digit record id like
  // new_record_id makes are refused.
  const Case cases[] = {
      {"3f2b8c1e-9d4a-4e7b-8c21-5a6b7c8d9e0f", true},  {"3F2B8C1E-9D4A-4E7B-BC21-5A6B7C8D9E0F", true},
      {"3f2b8c1e-9d4a-1e7b-ac21-5a6b7c8d9e0f", true},  {"3f2b8c1e-9d4a-5e7b-9c21-5a6b7c8d9e0f", true},
      {"00000000-0000-0000-0000-000000000000", true},  {"3f2b8c1e-9d4a-6e7b-8c21-5a6b7c8d9e0f", false},
      {"3f2b8c1e-9d4a-0e7b-8c21-5a6b7c8d9e0f", false}, {"3f2b8c1e-9d4a-4e7b-cc21-5a6b7c8d9e0f", false},
      {"3f2b8c1e9d4a4e7b8c215a6b7c8d9e0f", false},     {"3f2b8c1e-9d4a-4e7b-8c21-5a6b7c8d9e0g", false},
      {"3f2b8c1e-9d4a-4e7b-8c21-5a6b7c8d9e0f0", false}, {"a1b2c3d4e5f6a7b8c9d0e1f2", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_client_made_id(c.id), c.client_made) << c.id;
  EXPECT_TRUE(is_client_made_id(random_uuid()));
}

TEST(TextOrNull, TakesNullAndTextsUpToTheLimitAndRefusesTheRest) {
  // 2 << 10 is 2048 bytes, the "2 KiB" in the message. Exactly 2048 characters pass, 2049 are
  // refused with 413, and non-text values with 400.
  constexpr std::size_t kLimit = 2 << 10;
  EXPECT_EQ(text_or_null(nullptr, "name", kLimit), std::nullopt);
  EXPECT_EQ(text_or_null(std::string(kLimit, 'x'), "name", kLimit), std::string(kLimit, 'x'));
  struct Case {
    nlohmann::json value;
    int status;
    const char* message;
  };
  const Case refused[] = {
      {std::string(kLimit + 1, 'x'), 413, "The field `name` may hold at most 2 KiB."},
      {1, 400, "The field `name` must be a text or null."},
      {false, 400, "The field `name` must be a text or null."},
      {nlohmann::json::array({"x"}), 400, "The field `name` must be a text or null."},
  };
  for (const Case& c : refused) {
    try {
      (void)text_or_null(c.value, "name", kLimit);
      ADD_FAILURE() << c.value.dump().substr(0, 40) << " was taken";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status(), c.status);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Iso8601, TimesOfEveryFourDigitYearAreReadAndWrittenExactly) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: refused
  };
  // Only four-digit years 0000 to 9999 are read, but applying the offset can leave that range:
  // 0000-01-01T00:30+01:00 moves back an hour to -0001-12-31T23:30Z, and
  // 9999-12-31T23:59:59.999-01:00 forward to +10000. Such years are written with a sign, yet
  // five-digit, negative or plus-signed years are refused as input.
  const Case cases[] = {
      // Outside what a system clock time point holds (1678 to 2262).
      {"1677-09-21T00:12:43.145Z", "1677-09-21T00:12:43.145Z"},
      {"1600-01-01T00:00:00Z", "1600-01-01T00:00:00.000Z"},
      {"2262-04-11T23:47:16.855Z", "2262-04-11T23:47:16.855Z"},
      {"2300-01-01T00:00:00+00:00", "2300-01-01T00:00:00.000Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
      {"0000-01-01T00:30:00+01:00", "-0001-12-31T23:30:00.000Z"},
      {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
      {"9999-12-31T23:59:59.999-01:00", "+10000-01-01T00:59:59.999Z"},
      // A fraction before 1970 stays the fraction it was.
      {"1969-12-31T23:59:59.500Z", "1969-12-31T23:59:59.500Z"},
      {"1969-12-31T23:59:59.001Z", "1969-12-31T23:59:59.001Z"},
      {"1900-02-28T12:00:00.999+00:00", "1900-02-28T12:00:00.999Z"},
      {"1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00.000Z"},
      {"10000-01-01T00:00:00Z", nullptr},
      {"-0001-01-01T00:00:00Z", nullptr},
      {"+2026-01-01T00:00:00Z", nullptr},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_iso8601(c.text, Iso8601Form::WithOffset);
    if (!c.utc) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(iso8601(*parsed), c.utc) << c.text;
  }
  // One millisecond before the epoch must be written as 23:59:59.999 of the previous day, so
  // formatting rounds toward the earlier second rather than toward zero.
  EXPECT_EQ(iso8601(std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(-1))),
            "1969-12-31T23:59:59.999Z");
}

TEST(Clock, AFrozenClockMovesOnlyWhenAdvanced) {
  Clock clock;
  clock.freeze();
  const Clock::time_point frozen = clock.now();
  // The 20 ms sleep would show a change if now() still followed real time; the advance of 299 s
  // must then appear exactly.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clock.now(), frozen);
  clock.advance(std::chrono::seconds(299));
  EXPECT_EQ(clock.now(), frozen + std::chrono::seconds(299));
}

TEST(JsonParse, NestsUpTo64LevelsAndRefusesDeeperOrMalformedInput) {
  const auto nested = [](std::size_t depth, char open, char close, const std::string& inner) {
    std::string text;
    // Each object level is `{"a":` around the inner value, so 64 objects around 1 nest 64 deep. 63
    // arrays around {} also reach 64 and pass, while 64 arrays around {} reach 65 and are refused.
    for (std::size_t i = 0; i < depth; ++i) text += open == '{' ? std::string(R"({"a":)") : std::string(1, open);
    text += inner;
    text += std::string(depth, close);
    return text;
  };
  struct Case {
    std::string text;
    const char* refusal;  // nullptr: parsed
  };
  const Case cases[] = {
      {nested(64, '[', ']', ""), nullptr},
      {nested(64, '{', '}', "1"), nullptr},
      {nested(63, '[', ']', "{}"), nullptr},
      {nested(65, '[', ']', ""), "nests"},
      {nested(65, '{', '}', "1"), "nests"},
      {nested(64, '[', ']', "{}"), "nests"},
      {"[" + std::string(1 << 20, '['), "nests"},  // cut short, and far too deep
      {"[1,2", "not valid JSON"},
      {"", "not valid JSON"},
      {"{} {}", "not valid JSON"},
      {R"({"a":1})", nullptr},
      {R"("text")", nullptr},
  };
  for (const Case& c : cases) {
    const std::string label = c.text.substr(0, 40);
    // parse_json and parse_request_json must agree on every case. The throwing one must answer 400
    // invalid-request with a message containing the refusal text, and an accepted text must equal
    // nlohmann's own parse.
    EXPECT_EQ(parse_json(c.text).has_value(), c.refusal == nullptr) << label;
    try {
      const nlohmann::json parsed = parse_request_json(c.text);
      EXPECT_FALSE(c.refusal) << label << " was taken";
      EXPECT_EQ(parsed, nlohmann::json::parse(c.text)) << label;
    } catch (const ApiError& error) {
      ASSERT_TRUE(c.refusal) << label << ": " << error.what();
      EXPECT_EQ(error.status(), 400) << label;
      EXPECT_EQ(error.code(), "invalid-request") << label;
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << label << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace talvo

namespace talvo {
namespace {

TEST(StoreLocking, ASecondOpenOfAnExclusiveStoreFailsClearly) {
  // random_hex(8) gives the file a 16-hex-digit name, so runs do not share a database.
  const auto file = std::filesystem::temp_directory_path() / ("talvo-lock-" + random_hex(8) + ".db");
  {
    Store owner(file, Store::Locking::Exclusive);
    owner.exec("CREATE TABLE t (x INTEGER)");
    try {
      Store second(file, Store::Locking::Exclusive);
      ADD_FAILURE() << "the second open should have failed";
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find("in use by another process"), std::string::npos) << error.what();
    }
  }
  // Opening again succeeds only because the inner scope destroyed owner and its lock went with it.
  // The writes check that the table made before is there.
  Store after(file, Store::Locking::Exclusive);  // released with its owner
  after.exec("INSERT INTO t VALUES (1)");
  // Removes the database file along with its -wal and -shm companions.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

}  // namespace
}  // namespace talvo
