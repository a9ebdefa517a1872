/*
 * Runs one ENet connection to the relay, from the first knock to the loss of the link. Open only
 * prepares the socket and the keys; each Poll then either knocks, while peer is null, or services
 * ENet, sending the Hello on connect and passing received packets up as frames. Both phases share
 * the same UDP socket, so the address the relay challenged is the one that connects. A loss is
 * reported once through a Lost event, after which lost silences Poll, Send and Flush. Nothing here
 * blocks or runs by itself, so the owner must poll regularly.
 */
#include "platform/net/relay/RelayLink.h"

#include <enet/enet.h>

#include <chrono>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/relay/RelayProof.h"

namespace platform::net {

namespace {

constexpr double kKnockIntervalSeconds = 0.5;
constexpr double kKnockGiveUpSeconds = 10;

// A monotonic clock, so a change of the system time cannot stretch or cut short the knocking.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct RelayLink::Impl {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;  // null while knocking
  ENetAddress relay{};
  uint64_t networkId = 0;
  uint64_t nodeId = 0;
  // The digest of the access token; it keys the proof in the Hello, so the token itself is not
  // kept.
  std::string tokenKey;
  // Kept after connecting because the Hello must answer this same challenge.
  RelayChallenge challenge{};
  // Zero makes the first poll knock at once.
  double nextKnock = 0;
  double giveUpAt = 0;
  bool lost = false;
  bool closing = false;  // we asked to disconnect: the completion carries no reason of its own

  // An Impl exists only after enet_initialize succeeded, so this balances it on the failing paths
  // of Open too. The host goes first, while the library is still up.
  ~Impl() {
    if (host) enet_host_destroy(host);
    enet_deinitialize();
  }

  // Before ENet: knock until the relay's challenge arrives, then connect with it. False when the
  // link ended here (the event is in `events`).
  bool Knock(std::vector<RelayLinkEvent>& events) {
    if (closing) return Lose(events, RelayCloseReason::Closed);
    uint8_t datagram[64];
    ENetBuffer buffer{datagram, sizeof datagram};
    ENetAddress from{};
    // Reads the raw socket, which ENet made non-blocking; zero or an error ends the loop. This
    // works only before enet_host_connect, since afterwards ENet has to receive the datagrams
    // itself.
    for (int received; (received = enet_socket_receive(host->socket, &from, &buffer, 1)) > 0;) {
      auto offered =
          RelayProtocol::DecodeChallenge(std::span<const uint8_t>(datagram, static_cast<size_t>(received)));
      // Stray datagrams, and challenges from any address but the relay's, are skipped without
      // ending the wait.
      if (!offered || from.host != relay.host || from.port != relay.port) continue;
      challenge = *offered;
      peer = enet_host_connect(host, &relay, kRelayChannelCount, RelayProtocol::ConnectData(challenge));
      if (!peer) return Lose(events, RelayCloseReason::Unknown);
      // In milliseconds: an unanswered reliable packet can end the link after 5 seconds at the
      // earliest and 10 at the latest. The 0 keeps ENet's default limit.
      enet_peer_timeout(peer, 0, 5000, 10000);
      return true;
    }
    const double now = SteadySeconds();
    // Counted from Open, not from the first poll: opened at second 100, the link gives up at the
    // first poll from 110 on, after at most about 20 knocks.
    if (now >= giveUpAt) return Lose(events, RelayCloseReason::Unknown);
    if (now >= nextKnock) {
      const std::vector<uint8_t> knock = RelayProtocol::EncodeKnock();
      ENetBuffer out{const_cast<uint8_t*>(knock.data()), knock.size()};
      // The result is ignored because a knock that gets lost is simply followed by the next one.
      enet_socket_send(host->socket, &relay, &out, 1);
      nextKnock = now + kKnockIntervalSeconds;
    }
    return false;
  }

  // The result is false in every case, so Knock can return it directly as "stop here".
  bool Lose(std::vector<RelayLinkEvent>& events, RelayCloseReason reason) {
    RelayLinkEvent event;
    event.type = RelayLinkEvent::Type::Lost;
    event.reason = reason;
    events.push_back(std::move(event));
    lost = true;
    return false;
  }

  std::vector<uint8_t> Hello() const {
    return RelayProtocol::EncodeHello({kRelayProtocolVersion, networkId, nodeId,
                                       RelayProof::Answer(tokenKey, challenge, networkId, nodeId)});
  }

  void SendPacket(TransportChannel channel, const uint8_t* data, size_t size) {
    if (!peer || lost) return;
    const bool reliable = channel == TransportChannel::ReliableOrdered;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    // ENet takes over the packet only when the send succeeds. It fails, for example, while the
    // peer is not yet connected; the frame is then freed and lost.
    if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) != 0) enet_packet_destroy(packet);
  }
};

RelayLink::RelayLink(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RelayLink::~RelayLink() { Close(false); }

std::unique_ptr<RelayLink> RelayLink::Open(const MatchGrant& grant, uint16_t localPort) {
  if (enet_initialize() != 0) {
    Log::Error("Relay link: the network library did not start");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  if (grant.address.empty() || enet_address_set_host(&impl->relay, grant.address.c_str()) != 0 ||
      grant.port == 0) {
    Log::Error(Cat("Relay link: cannot resolve the relay address ", grant.address, ":", grant.port));
    return nullptr;
  }
  impl->relay.port = grant.port;
  ENetAddress local{};
  local.host = ENET_HOST_ANY;
  local.port = localPort;
  // Bound even for port 0, so the port the system picked can be read back at once.
  impl->host = enet_host_create(&local, 1, kRelayChannelCount, 0, 0);
  if (!impl->host) {
    Log::Error(Cat("Relay link: cannot open UDP port ", localPort));
    return nullptr;
  }
  // Room for the largest payload plus the longer of the two data headers: 1048576 + 5 = 1048581
  // bytes.
  impl->host->maximumPacketSize = kRelayMaxPayloadBytes + kRelayHostDataHeaderBytes;
  impl->networkId = grant.networkId;
  impl->nodeId = grant.nodeId;
  impl->tokenKey = RelayProof::TokenKey(grant.accessToken);
  impl->giveUpAt = SteadySeconds() + kKnockGiveUpSeconds;
  return std::unique_ptr<RelayLink>(new RelayLink(std::move(impl)));
}

void RelayLink::Send(TransportChannel channel, std::vector<uint8_t> frame) {
  impl_->SendPacket(channel, frame.data(), frame.size());
}

void RelayLink::Send(TransportChannel channel, std::span<const uint8_t> frame) {
  impl_->SendPacket(channel, frame.data(), frame.size());
}

void RelayLink::Poll(std::vector<RelayLinkEvent>& events) {
  if (!impl_->host || impl_->lost) return;
  // Knock returns true only when it has just started the connection, so servicing begins in the
  // same poll.
  if (!impl_->peer && !impl_->Knock(events)) return;
  ENetEvent event;
  while (!impl_->lost && enet_host_service(impl_->host, &event, 0) > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const std::vector<uint8_t> hello = impl_->Hello();
        // Sent as soon as the connection stands, since the relay expects the Hello as the first
        // frame.
        impl_->SendPacket(TransportChannel::ReliableOrdered, hello.data(), hello.size());
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        RelayLinkEvent received;
        received.channel =
            event.channelID == 0 ? TransportChannel::ReliableOrdered : TransportChannel::UnreliableSequenced;
        received.frame.assign(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        events.push_back(std::move(received));
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        RelayLinkEvent lost;
        lost.type = RelayLinkEvent::Type::Lost;
        // ENet gives 0 as data when the link timed out, which maps to Unknown. After our own
        // request the reason is Closed whatever the data says.
        lost.reason = impl_->closing ? RelayCloseReason::Closed : RelayCloseReasonFromCode(event.data);
        impl_->lost = true;
        impl_->peer = nullptr;
        events.push_back(std::move(lost));
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
}

void RelayLink::Flush() {
  if (impl_->host && !impl_->lost) enet_host_flush(impl_->host);
}

void RelayLink::Close(bool graceful) {
  if (!impl_->host) return;
  if (graceful) {
    if (impl_->lost || impl_->closing) return;
    impl_->closing = true;  // while knocking, the next poll reports the loss
    if (impl_->peer)
      enet_peer_disconnect_later(impl_->peer, static_cast<enet_uint32>(RelayCloseReason::Closed));
    return;
  }
  if (impl_->peer && !impl_->lost) {
    // Queued frames go out first, because disconnect_now resets the peer and drops what is still
    // waiting.
    enet_host_flush(impl_->host);
    enet_peer_disconnect_now(impl_->peer, static_cast<enet_uint32>(RelayCloseReason::Closed));
  }
  impl_->peer = nullptr;
  impl_->lost = true;
  enet_host_destroy(impl_->host);
  impl_->host = nullptr;
}

// True from the knocking phase on and during a graceful close, so it does not mean that the
// handshake is done.
bool RelayLink::IsOpen() const { return impl_->host && !impl_->lost; }

uint16_t RelayLink::BoundPort() const {
  if (!impl_->host) return 0;
  ENetAddress address{};
  if (enet_socket_get_address(impl_->host->socket, &address) != 0) return 0;
  return address.port;
}

}  // namespace platform::net
