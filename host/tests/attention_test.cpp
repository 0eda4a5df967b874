/*
 * Tests the launcher badge and desktop alerts against a fake session bus. The bus records launcher
 * updates and Notify calls and lets a test deliver the server's answer to a call. The
 * LauncherEntry tests check the app URI, the object path and the count properties of each update.
 * The AlertCenter tests follow alert ids through Notify, the id the server returns, clicks,
 * closing, replacement, queuing while a call is in flight, and refusal.
 */
#include <gtest/gtest.h>

#include "attention/alert_center.hpp"
#include "attention/launcher_entry.hpp"
#include "tests/support/fake_session_bus.hpp"

namespace talvo::attention {
namespace {

using Properties = BusProperties;

TEST(LauncherEntry, UpdateCarriesTheCountAndShowsItOnlyAboveZero) {
  // count-visible is true only above zero; the count itself is always sent, 0 included.
  const std::pair<std::int64_t, Properties> cases[] = {
      {0, {{"count", std::int64_t{0}}, {"count-visible", false}}},
      {1, {{"count", std::int64_t{1}}, {"count-visible", true}}},
      {120, {{"count", std::int64_t{120}}, {"count-visible", true}}},
  };
  testing::FakeSessionBus bus;
  // From the application id, the URI appends ".desktop" and the object path turns the dots into
  // slashes.
  LauncherEntry launcher(bus, "com.TALVO.mobile");
  for (const auto& [count, properties] : cases) {
    launcher.set_count(count);
    ASSERT_FALSE(bus.updates.empty());
    const LauncherUpdate& update = bus.updates.back();
    EXPECT_EQ(update.app_uri, "application://com.TALVO.mobile.desktop");
    EXPECT_EQ(update.object_path, "/com/TALVO/mobile/LauncherEntry");
    EXPECT_EQ(update.properties, properties) << count;
  }
  // Each set_count emits exactly one update, including the one for zero.
  EXPECT_EQ(bus.updates.size(), 3u);
}

TEST(LauncherEntry, ObjectPathKeepsOnlyValidElementCharacters) {
  // D-Bus object path elements allow only letters, digits and underscores, so '-' becomes '_'.
  EXPECT_EQ(LauncherEntry::update_for("org.example.my-app", 2).object_path, "/org/example/my_app/LauncherEntry");
}

class Alerts : public ::testing::Test {
 protected:
  // Shows an alert and returns how it settled (nullopt while the server has not answered).
  std::shared_ptr<std::optional<std::optional<std::string>>> show(std::string id, std::string title, std::string body = "") {
    auto settled = std::make_shared<std::optional<std::optional<std::string>>>();
    center.show({std::move(id), std::move(title), std::move(body)},
                [settled](std::optional<std::string> error) { *settled = std::move(error); });
    return settled;
  }

  testing::FakeSessionBus bus;
  AlertCenter center{bus, "TALVO", "com.TALVO.mobile"};
};

TEST_F(Alerts, NotifyCarriesADefaultActionAndTheDesktopEntry) {
  auto settled = show("workspace:7", "Ann Lee in Family", "Dinner at 8");
  ASSERT_EQ(bus.calls.size(), 1u);
  const NotifyCall& call = bus.calls[0];
  EXPECT_EQ(call.app_name, "TALVO");
  // replaces_id 0 asks the notification server for a new notification.
  EXPECT_EQ(call.replaces_id, 0u);
  EXPECT_EQ(call.summary, "Ann Lee in Family");
  EXPECT_EQ(call.body, "Dinner at 8");
  EXPECT_EQ(call.actions, (std::vector<std::string>{"default", "Open"}));
  EXPECT_EQ(call.hints, (Properties{{"desktop-entry", std::string("com.TALVO.mobile")}}));
  EXPECT_FALSE(settled->has_value()) << "settles with the server's answer";
  // A numeric answer is the server's notification id, and it settles the alert as a success.
  bus.answer(std::uint32_t{41});
  ASSERT_TRUE(settled->has_value());
  EXPECT_FALSE(settled->value());
}

TEST_F(Alerts, ClickOnTheDefaultActionNamesTheAlert) {
  show("workspace:7", "A");
  bus.answer(std::uint32_t{41});
  show("invitation:3", "B");
  bus.answer(std::uint32_t{42});
  // action_invoked maps the server's id back to the alert id given to show.
  EXPECT_EQ(center.action_invoked(41, "default"), "workspace:7");
  EXPECT_EQ(center.action_invoked(42, "default"), "invitation:3");
  EXPECT_EQ(center.action_invoked(42, "snooze"), std::nullopt) << "only the default action opens the item";
  EXPECT_EQ(center.action_invoked(99, "default"), std::nullopt) << "another application's notification";
  // closed forgets the mapping, so later clicks on 41 are ignored.
  center.closed(41);
  EXPECT_EQ(center.action_invoked(41, "default"), std::nullopt) << "closed: a late click is not ours";
}

TEST_F(Alerts, ANewerAlertOfTheSameIdReplacesTheShownOne) {
  show("workspace:7", "first");
  bus.answer(std::uint32_t{41});
  show("workspace:8", "other conversation");
  bus.answer(std::uint32_t{42});
  show("workspace:7", "second");
  ASSERT_EQ(bus.calls.size(), 3u);
  EXPECT_EQ(bus.calls[1].replaces_id, 0u);
  // The third call reuses 41 because the same alert id is still on screen.
  EXPECT_EQ(bus.calls[2].replaces_id, 41u);
  bus.answer(std::uint32_t{41});
  EXPECT_EQ(center.action_invoked(41, "default"), "workspace:7");
  // Once the shown one is closed, the next one is new again.
  center.closed(41);
  show("workspace:7", "third");
  EXPECT_EQ(bus.calls.back().replaces_id, 0u);
}

TEST_F(Alerts, AlertsArrivingBeforeTheServerAnsweredWaitForItsIdInsteadOfPilingUp) {
  auto first = show("workspace:7", "one");
  auto second = show("workspace:7", "two");
  auto third = show("workspace:7", "three");
  // Shows for an id whose call is still unanswered wait, and only the newest waiting one is kept.
  ASSERT_EQ(bus.calls.size(), 1u) << "one call in flight per id";
  // "two" settles at once because "three" superseded it before it was ever sent.
  ASSERT_TRUE(second->has_value()) << "superseded before it was sent";
  bus.answer(std::uint32_t{41});
  ASSERT_EQ(bus.calls.size(), 2u);
  EXPECT_EQ(bus.calls[1].summary, "three");
  EXPECT_EQ(bus.calls[1].replaces_id, 41u);
  EXPECT_FALSE(third->has_value());
  // The second answer settles the alert sent after the first answer.
  bus.answer(std::uint32_t{41});
  EXPECT_TRUE(first->has_value() && third->has_value());
}

TEST_F(Alerts, ARefusedNotifyReportsWhyAndKeepsNothing) {
  auto settled = show("workspace:7", "A");
  // A string answer is an error text, which the alert's callback receives unchanged.
  bus.answer(std::string("The name org.freedesktop.Notifications was not provided"));
  ASSERT_TRUE(settled->has_value());
  EXPECT_EQ(settled->value(), "The name org.freedesktop.Notifications was not provided");
  show("workspace:7", "B");
  // A refused alert records no server id, so the next alert of that id is new.
  EXPECT_EQ(bus.calls.back().replaces_id, 0u);
}

}  // namespace
}  // namespace talvo::attention
