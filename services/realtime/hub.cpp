#include "realtime/hub.hpp"

#include <nlohmann/json.hpp>

#include "realtime/hub_protocol.hpp"
#include "realtime/hub_state.hpp"
#include "realtime/realtime_service.hpp"

namespace talvo {

Hub::Hub(net::EventLoop& loop, Store& store, const Clock& clock, HubOptions options)
    : state_(std::make_shared<State>(State{loop, store, clock, options, {}, false})) {}

Hub::~Hub() = default;

void Hub::publish(const std::vector<std::string>& user_ids, std::string_view event, const nlohmann::json& argument) {
  // Serialised once here, on the caller's thread; every recipient shares the frame.
  auto frame = std::make_shared<const std::string>(hub::invocation(event, argument));
  state_->loop.dispatch([state = state_, user_ids, frame] {
    for (const auto& peer : state->registry.recipients(user_ids)) peer->send(frame);
  });
}

void Hub::shutdown() {
  state_->shut_down = true;
  const auto frame = std::make_shared<const std::string>(hub::close({}, /*allow_reconnect=*/true));
  for (const auto& peer : state_->registry.all()) peer->close(frame);
}

std::size_t Hub::connection_count() const { return state_->registry.size(); }

std::variant<Response, net::Admission> Hub::admit(const Request& request) {
  if (state_->shut_down) return Response::error(503, "unavailable", "The services are stopping.");
  // Browsers pass the token in the query (they cannot set headers on a WebSocket), Node in
  // the Authorization header.
  std::string token;
  if (const auto it = request.query.find("access_token"); it != request.query.end()) token = it->second;
  if (token.empty()) token = std::string(request.bearer_token());
  auto user_id = hub_token_user(state_->store, state_->clock, token);
  if (!user_id) return Response::error(401, "unauthorized", "A valid hub token is required.");
  return net::Admission{std::move(*user_id)};
}

}  // namespace talvo
