#include "platform/net/EnetTransport.h"

#include <enet/enet.h>

#include <cstdint>

namespace platform::net {
namespace {

constexpr size_t kChannels = 2;
// Disconnect codes we send, so the other side can tell a refusal from a time-out (code 0).
constexpr enet_uint32 kClosedCode = 1;
constexpr enet_uint32 kKickedCode = 2;
// The most datagrams one enet_host_service reads before it returns.
constexpr enet_uint32 kDatagramsPerService = 256;

void* Tag(ConnectionId id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id) + 1); }
bool Untag(const ENetPeer* peer, ConnectionId& id) {
  if (!peer->data) return false;
  id = static_cast<ConnectionId>(reinterpret_cast<intptr_t>(peer->data) - 1);
  return true;
}

void ApplyLimits(ENetHost* host, const EnetOptions& options) {
  host->maximumPacketSize = options.maxPacketSize;
  host->maximumWaitingData = static_cast<size_t>(options.maxPacketSize) * 4;
}

}  // namespace

EnetTransport::EnetTransport(_ENetHost* host, bool listening, const EnetOptions& options)
    : host_(host), listening_(listening), options_(options) {
  ApplyLimits(host_, options_);
}

EnetTransport::~EnetTransport() { Close(); }

std::unique_ptr<EnetTransport> EnetTransport::Listen(uint16_t port, int maxConnections,
                                                     const EnetOptions& options, std::string* error) {
  if (enet_initialize() != 0) {
    if (error) *error = "ENet could not start";
    return nullptr;
  }
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  const size_t peers = static_cast<size_t>(maxConnections > 0 ? maxConnections : 0) + 1;
  ENetHost* host = enet_host_create(&address, peers, kChannels, 0, 0);
  if (!host) {
    if (error) *error = "cannot listen on UDP port " + std::to_string(port);
    return nullptr;
  }
  std::unique_ptr<EnetTransport> transport(new EnetTransport(host, true, options));
  ENetAddress bound{};
  transport->boundPort_ = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : port;
  return transport;
}

std::unique_ptr<EnetTransport> EnetTransport::Connect(const std::string& address, uint16_t port,
                                                      const EnetOptions& options, std::string* error) {
  if (enet_initialize() != 0) {
    if (error) *error = "ENet could not start";
    return nullptr;
  }
  ENetAddress target{};
  if (enet_address_set_host(&target, address.c_str()) != 0) {
    if (error) *error = "unknown host " + address;
    return nullptr;
  }
  target.port = port;
  ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (!host) {
    if (error) *error = "cannot open a UDP socket";
    return nullptr;
  }
  std::unique_ptr<EnetTransport> transport(new EnetTransport(host, false, options));
  ENetPeer* peer = enet_host_connect(host, &target, kChannels, 0);
  if (!peer) {
    if (error) *error = "cannot connect to " + address;
    return nullptr;
  }
  enet_peer_timeout(peer, 0, options.timeoutMilliseconds, options.timeoutMilliseconds);
  peer->data = Tag(0);
  transport->peers_[0] = peer;
  transport->established_[0] = false;
  return transport;
}

void EnetTransport::Send(ConnectionId connection, TransportChannel channel, std::span<const uint8_t> data) {
  auto it = peers_.find(connection);
  if (it == peers_.end() || !host_) return;
  const bool reliable = channel == TransportChannel::ReliableOrdered;
  enet_uint32 flags = reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  if (!reliable && data.size() > it->second->mtu) flags |= ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
  ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
  if (!packet) return;
  if (enet_peer_send(it->second, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

void EnetTransport::Poll(std::vector<TransportEvent>& events) {
  if (!host_) return;
  ENetEvent event;
  // A service reads the datagrams waiting and queues the events they carry; check_events takes
  // that queue without the socket. The socket needs another read in this poll only when the last
  // one may have stopped short: on a connection event, or after a full batch. Every read costs a
  // system call and two passes over the peers, which at 60 polls a second is not nothing.
  // Bounded, so a peer that sends faster than we read cannot keep one frame from ending.
  int budget = 4096;
  bool readAgain = true;
  while (budget-- > 0) {
    int got = enet_host_check_events(host_, &event);
    if (got == 0 && readAgain) {
      const enet_uint32 before = host_->totalReceivedPackets;
      got = enet_host_service(host_, &event, 0);
      readAgain = host_->totalReceivedPackets - before >= kDatagramsPerService ||
                  (got > 0 && event.type != ENET_EVENT_TYPE_RECEIVE);
    }
    if (got <= 0) return;
    Handle(event, events);
  }
}

void EnetTransport::Handle(ENetEvent& event, std::vector<TransportEvent>& events) {
  ConnectionId id = 0;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      if (listening_) {
        id = nextConnection_++;
        event.peer->data = Tag(id);
        peers_[id] = event.peer;
        enet_peer_timeout(event.peer, 0, options_.timeoutMilliseconds, options_.timeoutMilliseconds);
      } else if (!Untag(event.peer, id)) {
        break;
      }
      established_[id] = true;
      TransportEvent connected;
      connected.type = TransportEvent::Type::Connected;
      connected.connection = id;
      events.push_back(std::move(connected));
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      if (Untag(event.peer, id) && established_[id]) {
        TransportEvent received;
        received.type = TransportEvent::Type::Received;
        received.connection = id;
        received.channel =
            event.channelID == 0 ? TransportChannel::ReliableOrdered : TransportChannel::UnreliableSequenced;
        received.data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
        events.push_back(std::move(received));
      }
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      if (!Untag(event.peer, id)) break;  // one we dropped ourselves
      TransportEvent disconnected;
      disconnected.type = TransportEvent::Type::Disconnected;
      disconnected.connection = id;
      if (!established_[id])
        disconnected.reason = "unreachable";
      else if (event.data == kClosedCode)
        disconnected.reason = "closed";
      else if (event.data == kKickedCode)
        disconnected.reason = "kicked";
      else
        disconnected.reason = "timeout";
      event.peer->data = nullptr;
      peers_.erase(id);
      established_.erase(id);
      events.push_back(std::move(disconnected));
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

void EnetTransport::Flush() {
  if (host_) enet_host_flush(host_);
}

void EnetTransport::Disconnect(ConnectionId connection) {
  auto it = peers_.find(connection);
  if (it == peers_.end()) return;
  it->second->data = nullptr;
  // After what is queued for it (a refusal, say) has gone out.
  enet_peer_disconnect_later(it->second, kKickedCode);
  peers_.erase(it);
  established_.erase(connection);
}

void EnetTransport::Close() {
  if (!host_) return;
  for (auto& [id, peer] : peers_) {
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, kClosedCode);
  }
  peers_.clear();
  established_.clear();
  enet_host_flush(host_);
  enet_host_destroy(host_);
  host_ = nullptr;
}

std::string EnetTransport::Describe(ConnectionId connection) const {
  auto it = peers_.find(connection);
  if (it == peers_.end()) return "enet:" + std::to_string(connection);
  char ip[64] = {};
  if (enet_address_get_host_ip(&it->second->address, ip, sizeof(ip)) != 0)
    return "enet:" + std::to_string(connection);
  return std::string(ip) + ":" + std::to_string(it->second->address.port);
}

uint64_t EnetTransport::BytesSent() const { return host_ ? host_->totalSentData : 0; }
uint64_t EnetTransport::BytesReceived() const { return host_ ? host_->totalReceivedData : 0; }
uint64_t EnetTransport::PacketsSent() const { return host_ ? host_->totalSentPackets : 0; }
uint64_t EnetTransport::PacketsReceived() const { return host_ ? host_->totalReceivedPackets : 0; }

}  // namespace platform::net
