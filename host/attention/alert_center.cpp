/*
 * Keeps at most one desktop notification per alert id on the notification server reached through
 * SessionBus, and maps server ids back to alert ids. show() sends at once unless a Notify call for
 * that id is still waiting for its answer. In that case it keeps only the newest alert and sends
 * it once the answer arrives, passing the returned id as replaces_id. slots_ and ids_ are updated
 * together in send's callback and in closed().
 */
#include "attention/alert_center.hpp"

namespace talvo::attention {

void AlertCenter::show(Alert alert, Done done) {
  Slot& slot = slots_[alert.id];
  if (slot.in_flight) {
    // Only the newest waits; the one it supersedes would have been replaced at once anyway.
    if (slot.next) slot.next->done(std::nullopt);
    slot.next = Queued{std::move(alert), std::move(done)};
    return;
  }
  const std::string id = alert.id;
  send(id, std::move(alert), std::move(done));
}

void AlertCenter::send(const std::string& id, Alert alert, Done done) {
  Slot& sending = slots_[id];
  sending.in_flight = true;
  // A slot with no server id sends replaces_id 0. The callback captures id by value and looks the
  // slot up again by that id.
  bus_.notify(call_for(alert, sending.server_id.value_or(0)), [this, id, done = std::move(done)](NotifyResult result) {
    Slot& slot = slots_[id];
    slot.in_flight = false;
    if (const auto* server_id = std::get_if<std::uint32_t>(&result)) {
      // A changed server id drops the old mapping, so ids_ keeps only the id now showing this
      // alert.
      if (slot.server_id && *slot.server_id != *server_id) ids_.erase(*slot.server_id);
      slot.server_id = *server_id;
      ids_[*server_id] = id;
      done(std::nullopt);
    } else {
      done(std::get<std::string>(result));
    }
    if (slot.next) {
      Queued next = std::move(*slot.next);
      slot.next.reset();
      send(id, std::move(next.alert), std::move(next.done));
    } else if (!slot.server_id) {
      slots_.erase(id);
    }
  });
}

NotifyCall AlertCenter::call_for(const Alert& alert, std::uint32_t replaces_id) const {
  NotifyCall call;
  call.app_name = app_name_;
  call.replaces_id = replaces_id;
  call.app_icon = desktop_id_;
  call.summary = alert.title;
  call.body = alert.body;
  call.actions = {std::string(kDefaultAction), "Open"};
  // Lets the server group the alert under the application's launcher and show its icon.
  call.hints = {{"desktop-entry", desktop_id_}};
  return call;
}

std::optional<std::string> AlertCenter::action_invoked(std::uint32_t server_id, std::string_view action_key) const {
  if (action_key != kDefaultAction) return std::nullopt;
  const auto found = ids_.find(server_id);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

void AlertCenter::closed(std::uint32_t server_id) {
  const auto found = ids_.find(server_id);
  if (found == ids_.end()) return;
  const auto slot = slots_.find(found->second);
  ids_.erase(found);
  // A closed notification that this slot has already replaced leaves the slot untouched; only the
  // stale ids_ entry is erased.
  if (slot == slots_.end() || slot->second.server_id != server_id) return;
  slot->second.server_id.reset();
  if (!slot->second.in_flight) slots_.erase(slot);
}

}  // namespace talvo::attention
