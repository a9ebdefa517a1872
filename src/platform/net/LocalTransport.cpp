/*
 * Carries messages between transports in one process by appending events directly to the
 * receiver's inbox, which its next Poll hands over and empties. The ends find each other through a
 * shared State, which holds plain pointers to the listener and to the connected clients. Each end
 * takes its pointer out in Close, which its destructor also calls, so State holds no pointer to a
 * destroyed end. The listener has to exist before a client connects, or that client is refused.
 */
#include "platform/net/LocalTransport.h"

#include <map>
#include <string>
#include <vector>

namespace platform::net {
namespace {

class LocalClientEnd;
class LocalListenerEnd;

}  // namespace

// Shared by the link and its ends, so it lives until the last of them is gone. It does not own the
// ends. `nextId` starts at 1, as 0 means not connected, and is not reset when a new listener takes
// over.
struct LocalLink::State {
  LocalListenerEnd* listener = nullptr;
  int maxConnections = 0;
  ConnectionId nextId = 1;
  std::map<ConnectionId, LocalClientEnd*> clients;
};

namespace {

TransportEvent Event(TransportEvent::Type type, ConnectionId connection, std::string reason = {}) {
  TransportEvent event;
  event.type = type;
  event.connection = connection;
  event.reason = std::move(reason);
  return event;
}

class LocalClientEnd : public Transport {
 public:
  explicit LocalClientEnd(std::shared_ptr<LocalLink::State> state);
  ~LocalClientEnd() override { Close(); }

  void Send(ConnectionId, TransportChannel channel, std::span<const uint8_t> data) override;
  void Poll(std::vector<TransportEvent>& events) override {
    for (auto& event : inbox_) events.push_back(std::move(event));
    inbox_.clear();
  }
  void Flush() override {}
  // The argument is ignored because a client has just one connection.
  void Disconnect(ConnectionId) override { Close(); }
  void Close() override;
  std::string Describe(ConnectionId) const override { return "local"; }

  void Deliver(TransportEvent event) { inbox_.push_back(std::move(event)); }
  // Called by the listener once it has taken this client out of the map. With id_ at 0, a later
  // Send or Close does nothing, so the listener is not told about a disconnect it caused. The
  // reason waits in the inbox for the next Poll.
  void Dropped(std::string reason) {
    id_ = 0;
    Deliver(Event(TransportEvent::Type::Disconnected, 0, std::move(reason)));
  }

 private:
  std::shared_ptr<LocalLink::State> state_;
  ConnectionId id_ = 0;  // its id on the listener's side; 0 while not connected
  std::vector<TransportEvent> inbox_;
};

class LocalListenerEnd : public Transport {
 public:
  explicit LocalListenerEnd(std::shared_ptr<LocalLink::State> state) : state_(std::move(state)) {}
  ~LocalListenerEnd() override { Close(); }

  void Send(ConnectionId connection, TransportChannel channel, std::span<const uint8_t> data) override {
    auto it = state_->clients.find(connection);
    if (it == state_->clients.end()) return;
    // The client knows its connection as 0, whatever its number on the listener's side.
    TransportEvent event = Event(TransportEvent::Type::Received, 0);
    event.channel = channel;
    event.data.assign(data.begin(), data.end());
    it->second->Deliver(std::move(event));
  }
  void Poll(std::vector<TransportEvent>& events) override {
    for (auto& event : inbox_) events.push_back(std::move(event));
    inbox_.clear();
  }
  void Flush() override {}
  void Disconnect(ConnectionId connection) override {
    auto it = state_->clients.find(connection);
    if (it == state_->clients.end()) return;
    // Copied first, since the erase invalidates `it`. The listener receives no event for a client
    // it drops itself.
    LocalClientEnd* client = it->second;
    state_->clients.erase(it);
    client->Dropped("kicked");
  }
  void Close() override {
    // True after an earlier Close, and also when another listener has since taken the link, whose
    // clients must stay connected.
    if (state_->listener != this) return;
    // The clients leave the shared map before they are told, so none is still registered when its
    // Disconnected is queued.
    auto clients = std::move(state_->clients);
    state_->clients.clear();
    for (auto& [id, client] : clients) client->Dropped("closed");
    state_->listener = nullptr;
  }
  std::string Describe(ConnectionId connection) const override {
    return "local:" + std::to_string(connection);
  }

  void Deliver(TransportEvent event) { inbox_.push_back(std::move(event)); }

 private:
  std::shared_ptr<LocalLink::State> state_;
  std::vector<TransportEvent> inbox_;
};

LocalClientEnd::LocalClientEnd(std::shared_ptr<LocalLink::State> state) : state_(std::move(state)) {
  // With a limit of 2, a third client finds size 2 and is refused; the place is free again once
  // one of the two closes. The signed comparison makes a negative limit refuse everyone.
  if (!state_->listener || static_cast<int>(state_->clients.size()) >= state_->maxConnections) {
    Deliver(Event(TransportEvent::Type::Disconnected, 0, "refused"));
    return;
  }
  // Both ends get a Connected event, but with different numbers: the first client sees 0 and the
  // listener sees 1. The client is in the map before that, so the listener can answer as soon as
  // it polls.
  id_ = state_->nextId++;
  state_->clients[id_] = this;
  Deliver(Event(TransportEvent::Type::Connected, 0));
  state_->listener->Deliver(Event(TransportEvent::Type::Connected, id_));
}

void LocalClientEnd::Send(ConnectionId, TransportChannel channel, std::span<const uint8_t> data) {
  if (id_ == 0 || !state_->listener) return;
  // Carries the listener's number for this client, which is how the listener tells its senders
  // apart.
  TransportEvent event = Event(TransportEvent::Type::Received, id_);
  event.channel = channel;
  event.data.assign(data.begin(), data.end());
  state_->listener->Deliver(std::move(event));
}

// Tells the listener but queues nothing for this side; events already in the inbox can still be
// polled. id_ is cleared last because the erase and the event need it.
void LocalClientEnd::Close() {
  if (id_ == 0) return;
  state_->clients.erase(id_);
  if (state_->listener) state_->listener->Deliver(Event(TransportEvent::Type::Disconnected, id_, "closed"));
  id_ = 0;
}

}  // namespace

LocalLink::LocalLink() : state_(std::make_shared<State>()) {}

// The constructor is private, so std::make_shared could not call it.
std::shared_ptr<LocalLink> LocalLink::Create() { return std::shared_ptr<LocalLink>(new LocalLink()); }

std::unique_ptr<Transport> LocalLink::Listen(int maxConnections) {
  if (state_->listener) return nullptr;
  auto listener = std::make_unique<LocalListenerEnd>(state_);
  // The caller owns the listener. This plain pointer is withdrawn when the listener closes or is
  // destroyed.
  state_->listener = listener.get();
  state_->maxConnections = maxConnections;
  return listener;
}

// Returns a transport even when the connection is refused; the refusal shows up as an event.
std::unique_ptr<Transport> LocalLink::Connect() { return std::make_unique<LocalClientEnd>(state_); }

}  // namespace platform::net
