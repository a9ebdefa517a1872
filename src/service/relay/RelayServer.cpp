/*
 * Forwards packets between the host of a match and its clients over ENet, on one thread of its
 * own. Screen sees each datagram first, answers knocks and holds back connects without a good
 * challenge. Handle then takes ENet's events: a new peer must send a hello, which Admit checks
 * with the match maker, and is then linked or waits for its host. Linked peers' frames go through
 * FromHost or FromClient. Peers leave through Drop, which keeps the peer table, the match table
 * and the match maker in step.
 */
#include "service/relay/RelayServer.h"

#include <enet/enet.h>
#include <enet/protocol.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/relay/RelayProtocol.h"
#include "service/core/RateLimitedLog.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/relay/RelayChallenges.h"

namespace platform::net {
namespace {

// A steady clock, so a change of the system time neither ends waits early nor ages challenges.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string AddressText(const ENetAddress& address) {
  char ip[64] = {};
  if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0) return "?";
  return Cat(ip, ":", address.port);
}

// Channel 0 is reliable and the others are not. Forwarded packets keep their channel, so they also
// keep its kind of delivery.
enet_uint32 PacketFlags(enet_uint8 channel) { return channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0; }

// Relies on the order of ENet's states: connecting, acknowledging, pending and succeeded lie
// together just before connected.
bool IsHalfOpenState(ENetPeerState state) {
  return state >= ENET_PEER_STATE_CONNECTING && state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

}  // namespace

struct RelayServer::Impl {
  // Handshake: connected, but no hello admitted yet. Pending: an admitted client whose host is not
  // linked. Linked: frames are forwarded.
  enum class Stage { Handshake, Pending, Linked };
  struct PeerState {
    Stage stage = Stage::Handshake;
    // Set at connect and again at admission, so the handshake and the wait for a host are timed
    // separately.
    double since = 0;
    uint64_t networkId = 0;
    uint64_t nodeId = 0;
    bool isHost = false;
    // The number by which the host knows this client; 0 until it is linked, and for the host
    // itself.
    uint32_t connection = 0;
    RelayChallenge challenge{};
  };
  // An entry lives as long as it has a host, a client or a waiting peer; Drop erases it with the
  // last of them.
  struct MatchLinks {
    ENetPeer* host = nullptr;
    std::map<uint32_t, ENetPeer*> clients;
    std::vector<ENetPeer*> pending;
    // Only counts up while the entry lives, so a late frame for a client that left cannot reach a
    // newer one.
    uint32_t nextConnection = 1;
  };

  MatchMaker& matchMaker;
  RelayServerOptions options;
  ENetHost* host = nullptr;
  uint16_t port = 0;
  // Set by the thread that calls Stop and read by the relay thread, hence atomic.
  std::atomic<bool> stopping{false};
  std::thread thread;
  // Touched only by the relay thread.
  std::unordered_map<ENetPeer*, PeerState> peers;
  // Code here holds references into this map and the peer map across inserts; unordered_map keeps
  // them valid until that very element is erased.
  std::unordered_map<uint64_t, MatchLinks> matches;
  RateLimitedLog refusals{"Relay", 10};  // what a flood of bad peers produces
  RelayChallenges challenges;
  static thread_local Impl* screening;  // the relay whose thread is in enet_host_service

  Impl(MatchMaker& owner, RelayServerOptions relayOptions)
      : matchMaker(owner), options(std::move(relayOptions)) {}

  // ENet hands the callback no pointer of ours, so the relay is found through the thread-local
  // one.
  static int ENET_CALLBACK Intercept(ENetHost* enetHost, ENetEvent*) {
    return screening ? screening->Screen(enetHost) : 0;
  }

  // Every datagram before ENet reads it: 1 drops it (or says it was answered here), 0 lets ENet go on.
  int Screen(ENetHost* enetHost) {
    const std::span<const uint8_t> datagram(enetHost->receivedData, enetHost->receivedDataLength);
    const ENetAddress& from = enetHost->receivedAddress;
    const double now = SteadySeconds();
    // A knock is answered straight from the socket, so it takes up no ENet peer.
    if (RelayProtocol::IsKnock(datagram)) {
      const std::vector<uint8_t> reply =
          RelayProtocol::EncodeChallenge(challenges.For(from.host, from.port, now));
      ENetBuffer buffer{const_cast<uint8_t*>(reply.data()), reply.size()};
      enet_socket_send(enetHost->socket, &from, &buffer, 1);
      return 1;
    }
    if (datagram.size() < 2) return 1;
    // The first two bytes, in network order, hold flags above a 12-bit peer id. A connect has no
    // id yet and carries the highest: 0x8FFF is id 0xFFF with the sent-time flag.
    const uint16_t peerField = static_cast<uint16_t>(datagram[0] << 8 | datagram[1]);
    // For a known peer ENet itself checks the address and session.
    if ((peerField & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
    // The connect command inside could not be read here without unpacking it.
    if (peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 1;
    // The header is 4 bytes with a sent time and 2 without, and the command starts right after it.
    const size_t headerBytes =
        (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
    ENetProtocolConnect connect;
    if (datagram.size() < headerBytes + sizeof connect) return 1;
    // Copied out because the command may start at an address not aligned for the struct.
    std::memcpy(&connect, datagram.data() + headerBytes, sizeof connect);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return 1;
    // The connect data must come from a challenge sent to this address, which shows that the
    // sender receives there. ENet sets up a peer only after that.
    if (!challenges.Matching(from.host, from.port, ENET_NET_TO_HOST_32(connect.data), now)) return 1;
    return HalfOpenFrom(enetHost, from) ? 1 : 0;
  }

  // True when `from` may open no more connections: its address holds the most half-open ones and
  // this connect is not a repeat of one of them.
  bool HalfOpenFrom(ENetHost* enetHost, const ENetAddress& from) {
    size_t halfOpen = 0;
    for (size_t i = 0; i < enetHost->peerCount; ++i) {
      ENetPeer& peer = enetHost->peers[i];
      if (peer.address.host != from.host) continue;
      const bool waiting = IsHalfOpenState(peer.state);
      // ENet repeats a connect until it is answered; the repeat belongs to a peer already counted
      // and has to get through.
      if (waiting && peer.address.port == from.port) return false;
      // A connected peer without an admitted hello still counts, or finishing ENet's own handshake
      // would free a place at once.
      if (waiting || (peer.state == ENET_PEER_STATE_CONNECTED && IsInHandshake(&peer))) ++halfOpen;
    }
    // With a limit of 4, an address with three such peers may open one more, and with four it may
    // not.
    return halfOpen >= options.halfOpenPerAddress;
  }

  bool IsInHandshake(ENetPeer* peer) const {
    auto it = peers.find(peer);
    return it != peers.end() && it->second.stage == Stage::Handshake;
  }

  void Run() {
    // Must come before the first enet_host_service on this thread, or datagrams would pass
    // unscreened.
    screening = this;
    double nextHousekeeping = SteadySeconds() + options.housekeepingSeconds;
    ENetEvent event;
    while (!stopping.load()) {
      // A bounded batch, so housekeeping and Stop() get their turn under constant traffic.
      enet_uint32 wait = 5;
      // Only calls before the first event wait, up to 5 ms; after it the wait is 0, which drains
      // what is already there.
      for (int handled = 0; handled < 4096 && enet_host_service(host, &event, wait) > 0; ++handled) {
        Handle(event);
        wait = 0;
      }
      if (SteadySeconds() >= nextHousekeeping) {
        Housekeeping();
        // Counted from the end of the pass, so a slow one is not followed by another right away.
        nextHousekeeping = SteadySeconds() + options.housekeepingSeconds;
      }
    }
    // A copy, because Drop erases from the peer table.
    std::vector<std::pair<ENetPeer*, RelayCloseReason>> everyone;
    for (auto& [peer, state] : peers) everyone.emplace_back(peer, RelayCloseReason::RelayShutdown);
    DropAll(everyone);
    // Disconnects are only queued, and the loop that would send them has ended.
    enet_host_flush(host);
  }

  // Clients first, so they hear the reason given rather than that their host left.
  void DropAll(std::vector<std::pair<ENetPeer*, RelayCloseReason>>& doomed) {
    // Peers no longer in the table sort with the hosts; Drop ignores them.
    std::stable_partition(doomed.begin(), doomed.end(), [&](const auto& entry) {
      auto it = peers.find(entry.first);
      return it != peers.end() && !it->second.isHost;
    });
    for (auto& [peer, reason] : doomed) Drop(peer, reason, reason, true);
  }

  void Warn(const std::string& text) { refusals.Write(LogLevel::Warning, text); }

  void Send(ENetPeer* peer, enet_uint8 channel, const std::vector<uint8_t>& frame) {
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), PacketFlags(channel));
    // ENet owns the packet once the send succeeds; after a failure it is still ours to destroy.
    if (packet && enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
  }

  void Handle(const ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const double now = SteadySeconds();
        // ENet passes on only the 32-bit connect data, while Admit needs the whole challenge, so
        // it is found again and kept with the peer.
        auto challenge =
            challenges.Matching(event.peer->address.host, event.peer->address.port, event.data, now);
        if (!challenge) {  // its challenge lapsed during ENet's handshake
          // The peer was never put in the table, so its later disconnect event is ignored.
          enet_peer_disconnect(event.peer, static_cast<enet_uint32>(RelayCloseReason::ProtocolError));
          return;
        }
        // A silent peer is given up after 5 to 10 seconds; 0 leaves ENet's retry limit at its
        // default.
        enet_peer_timeout(event.peer, 0, 5000, 10000);
        PeerState state{Stage::Handshake, now};
        state.challenge = *challenge;
        peers[event.peer] = state;
        return;
      }
      case ENET_EVENT_TYPE_RECEIVE:
        // The span points into the packet, so forwarding copies the payload before the packet is
        // destroyed below.
        Receive(event.peer, event.channelID,
                std::span<const uint8_t>(event.packet->data, event.packet->dataLength));
        enet_packet_destroy(event.packet);
        return;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (peers.contains(event.peer)) {
          // ENet reports a time-out with data 0, so that counts as Unknown and a peer's own
          // non-zero code as Closed.
          const auto reason = event.data == 0 ? RelayCloseReason::Unknown : RelayCloseReason::Closed;
          Drop(event.peer, reason, reason, false);
        }
        return;
      case ENET_EVENT_TYPE_NONE:
        return;
    }
  }

  // The handlers may drop the peer and so erase its state; nothing may use that reference once
  // they return.
  void Receive(ENetPeer* peer, enet_uint8 channel, std::span<const uint8_t> frame) {
    auto it = peers.find(peer);
    if (it == peers.end()) return;  // already turned away; its last packets still arrive
    PeerState& state = it->second;
    switch (state.stage) {
      case Stage::Handshake:
        return Admit(peer, state, channel, frame);
      case Stage::Pending:
        return;  // it cannot know a host yet; nothing to forward to
      case Stage::Linked:
        if (state.isHost) return FromHost(peer, state, channel, frame);
        return FromClient(peer, state, channel, frame);
    }
  }

  void Admit(ENetPeer* peer, PeerState& state, enet_uint8 channel, std::span<const uint8_t> frame) {
    auto hello = channel == 0 ? RelayProtocol::DecodeHello(frame) : std::nullopt;
    if (!hello || hello->version != kRelayProtocolVersion) {
      Warn(Cat("Relay: malformed hello from ", AddressText(peer->address)));
      return Drop(peer, RelayCloseReason::ProtocolError, RelayCloseReason::ProtocolError, true);
    }
    std::optional<RelayAdmission> admission;
    try {
      // If the store cannot be reached, admission stays empty and the peer is refused like one
      // without a grant.
      admission = matchMaker.AdmitToRelay(hello->networkId, hello->nodeId, state.challenge, hello->proof);
    } catch (const MatchStoreUnavailable& unavailable) {
      Warn(Cat("Relay: cannot check a grant, the match store is unavailable: ", unavailable.what()));
    }
    if (!admission) {
      Warn(Cat("Relay: refused node ", hello->nodeId, " of match ", hello->networkId, " from ",
               AddressText(peer->address)));
      return Drop(peer, RelayCloseReason::Refused, RelayCloseReason::Refused, true);
    }
    state.networkId = hello->networkId;
    state.nodeId = hello->nodeId;
    state.isHost = admission->isHost;
    state.since = SteadySeconds();
    // May create the entry; the paths below then put a host, a client or a waiting peer in it, so
    // none stays empty.
    MatchLinks& match = matches[state.networkId];
    if (state.isHost) {
      // The stage is still Handshake, so Drop returns before it reports a departure or touches the
      // match, and the first host stays linked.
      if (match.host) {
        // The service admits one host link at a time; this is only a second line of defence.
        return Drop(peer, RelayCloseReason::Refused, RelayCloseReason::Refused, true);
      }
      state.stage = Stage::Linked;
      // Set before the waiting clients are linked, as LinkClient announces each of them to this
      // peer.
      match.host = peer;
      Send(peer, 0, RelayProtocol::EncodeControl(RelayFrameKind::Welcome));
      Log::Info(Cat("Relay: host of match ", state.networkId, " linked from ", AddressText(peer->address)));
      std::vector<ENetPeer*> waiting;
      // Emptied in one step, since the clients stop waiting now. They are linked in order of
      // arrival: the first two to wait in a new match become connections 1 and 2.
      waiting.swap(match.pending);
      for (ENetPeer* client : waiting) LinkClient(client, peers[client], match);
    } else if (match.host) {
      LinkClient(peer, state, match);
    } else {
      state.stage = Stage::Pending;
      match.pending.push_back(peer);
    }
  }

  // Needs match.host to be set. Callers take the client out of the pending list themselves.
  void LinkClient(ENetPeer* peer, PeerState& state, MatchLinks& match) {
    state.stage = Stage::Linked;
    state.connection = match.nextConnection++;
    match.clients[state.connection] = peer;
    Send(peer, 0, RelayProtocol::EncodeControl(RelayFrameKind::Welcome));
    Send(match.host, 0, RelayProtocol::EncodeConnectionFrame(RelayFrameKind::PeerJoined, state.connection));
    Log::Info(Cat("Relay: node ", state.nodeId, " of match ", state.networkId, " linked as connection ",
                  state.connection, " from ", AddressText(peer->address)));
  }

  void FromHost(ENetPeer* peer, PeerState& state, enet_uint8 channel, std::span<const uint8_t> frame) {
    auto decoded = RelayProtocol::DecodeHostSide(frame);
    MatchLinks& match = matches[state.networkId];
    if (decoded && decoded->kind == RelayFrameKind::Data) {
      auto client = match.clients.find(decoded->connection);
      // Only this frame is dropped; the host may not have read the PeerJoined or PeerLeft news
      // yet.
      if (client == match.clients.end()) return;  // it may have just left
      // The host's header names the connection, which the client does not need: it gets one kind
      // byte and the payload, so 100 bytes travel as 101. Created without data, so the payload is
      // copied only once.
      ENetPacket* packet = enet_packet_create(nullptr, 1 + decoded->payload.size(), PacketFlags(channel));
      if (!packet) return;
      packet->data[0] = static_cast<uint8_t>(RelayFrameKind::Data);
      if (!decoded->payload.empty())
        std::memcpy(packet->data + 1, decoded->payload.data(), decoded->payload.size());
      if (enet_peer_send(client->second, channel, packet) != 0) enet_packet_destroy(packet);
      return;
    }
    if (decoded && decoded->kind == RelayFrameKind::Kick) {
      auto client = match.clients.find(decoded->connection);
      if (client != match.clients.end())
        Drop(client->second, RelayCloseReason::Kicked, RelayCloseReason::Kicked, true);
      return;
    }
    Warn(Cat("Relay: malformed frame from the host of match ", state.networkId));
    // Closes the host and through Drop also its clients, who hear HostLeft.
    Drop(peer, RelayCloseReason::ProtocolError, RelayCloseReason::ProtocolError, true);
  }

  void FromClient(ENetPeer* peer, PeerState& state, enet_uint8 channel, std::span<const uint8_t> frame) {
    auto decoded = RelayProtocol::DecodeClientSide(frame);
    if (!decoded || decoded->kind != RelayFrameKind::Data) {
      Warn(Cat("Relay: malformed frame from connection ", state.connection, " of match ", state.networkId));
      return Drop(peer, RelayCloseReason::ProtocolError, RelayCloseReason::ProtocolError, true);
    }
    ENetPeer* matchHost = matches[state.networkId].host;
    if (!matchHost) return;
    const size_t size = kRelayHostDataHeaderBytes + decoded->payload.size();
    ENetPacket* packet = enet_packet_create(nullptr, size, PacketFlags(channel));
    if (!packet) return;
    // The number comes from the relay's own state and not from the frame, so a client cannot speak
    // for another connection.
    RelayProtocol::WriteHostDataHeader(packet->data, state.connection);
    if (!decoded->payload.empty())
      std::memcpy(packet->data + kRelayHostDataHeaderBytes, decoded->payload.data(), decoded->payload.size());
    if (enet_peer_send(matchHost, channel, packet) != 0) enet_packet_destroy(packet);
  }

  // Forgets a peer, tells its match and the service, and disconnects it when `disconnect` is set
  // (`reason` goes to the peer; `hostReason` to its host, for a client).
  void Drop(ENetPeer* peer, RelayCloseReason reason, RelayCloseReason hostReason, bool disconnect) {
    auto it = peers.find(peer);
    if (it == peers.end()) return;
    // Copied because the entry goes next. With it gone, a second Drop of the same peer, from a
    // nested call or ENet's event, does nothing.
    const PeerState state = it->second;
    peers.erase(it);
    if (disconnect) enet_peer_disconnect(peer, static_cast<enet_uint32>(reason));
    // Not admitted yet, so neither the match table nor the service knows of it.
    if (state.stage == Stage::Handshake) return;

    try {
      matchMaker.LeftRelay(state.networkId, state.nodeId);
    } catch (const MatchStoreUnavailable& unavailable) {
      // The place lapses with its grant time once the store is back.
      Warn(Cat("Relay: cannot record a departure, the match store is unavailable: ", unavailable.what()));
    }
    auto matchIt = matches.find(state.networkId);
    if (matchIt == matches.end()) return;
    MatchLinks& match = matchIt->second;
    // Dropping the host drops its clients, which may erase the match: look it up again afterwards.
    if (state.isHost) {
      // Cleared before the clients go, so they are not announced to a host that left, and the last
      // of them finds the match empty.
      match.host = nullptr;
      Log::Info(Cat("Relay: host of match ", state.networkId, " left (", RelayCloseReasonText(reason), ")"));
      // Each nested Drop erases from match.clients, so the walk needs its own list.
      std::vector<ENetPeer*> clients;
      for (auto& [connection, client] : match.clients) clients.push_back(client);
      for (ENetPeer* client : clients)
        Drop(client, RelayCloseReason::HostLeft, RelayCloseReason::HostLeft, true);
    } else if (state.stage == Stage::Pending) {
      std::erase(match.pending, peer);
    } else {
      match.clients.erase(state.connection);
      if (match.host) Send(match.host, 0, RelayProtocol::EncodePeerLeft(state.connection, hostReason));
      Log::Info(Cat("Relay: connection ", state.connection, " of match ", state.networkId, " left (",
                    RelayCloseReasonText(hostReason), ")"));
    }
    // When a host leaves with two clients, the second client's Drop has already erased the entry
    // and nothing is found here.
    auto again = matches.find(state.networkId);
    if (again != matches.end() && !again->second.host && again->second.clients.empty() &&
        again->second.pending.empty())
      matches.erase(again);
  }

  // Peers already linked keep their link while the store cannot say otherwise.
  bool StillMember(const PeerState& state) {
    try {
      return matchMaker.IsMemberActive(state.networkId, state.nodeId);
    } catch (const MatchStoreUnavailable&) {
      return true;
    }
  }

  void Housekeeping() {
    const double now = SteadySeconds();
    // ENet keeps a half-open peer for its default time-outs (many seconds): cut those short.
    const auto halfOpenMilliseconds = static_cast<enet_uint32>(options.halfOpenSeconds * 1000);
    // Repeated on each pass to catch peers that began since the last one. A peer that gets through
    // has these limits replaced in Handle.
    for (size_t i = 0; i < host->peerCount; ++i)
      if (IsHalfOpenState(host->peers[i].state))
        enet_peer_timeout(&host->peers[i], 0, halfOpenMilliseconds, halfOpenMilliseconds);
    // Collected first, since dropping peers inside the loop would erase entries under the
    // iterator.
    std::vector<std::pair<ENetPeer*, RelayCloseReason>> doomed;
    for (auto& [peer, state] : peers) {
      // Comes first because such a peer has no match or node id to ask the service about.
      if (state.stage == Stage::Handshake) {
        if (now - state.since > options.handshakeSeconds)
          doomed.emplace_back(peer, RelayCloseReason::HandshakeTimeout);
      } else if (!StillMember(state)) {
        doomed.emplace_back(peer, RelayCloseReason::MatchClosed);
      } else if (state.stage == Stage::Pending && now - state.since > options.hostWaitSeconds) {
        doomed.emplace_back(peer, RelayCloseReason::HostAbsent);
      }
    }
    DropAll(doomed);
  }
};

thread_local RelayServer::Impl* RelayServer::Impl::screening = nullptr;

RelayServer::RelayServer(MatchMaker& matchMaker, RelayServerOptions options)
    : impl_(std::make_unique<Impl>(matchMaker, std::move(options))) {}

RelayServer::~RelayServer() { Stop(); }

// Returns the port in use, or 0 on failure, and a second call while running returns the same port.
// Failures after enet_initialize undo it. Start and Stop share the host pointer without a lock, so
// they must not overlap.
uint16_t RelayServer::Start() {
  if (impl_->host) return impl_->port;
  if (enet_initialize() != 0) {
    Log::Error("Relay: the network library did not start");
    return 0;
  }
  ENetAddress address{};
  if (enet_address_set_host(&address, impl_->options.bindAddress.c_str()) != 0) {
    Log::Error(Cat("Relay: cannot resolve the bind address ", impl_->options.bindAddress));
    enet_deinitialize();
    return 0;
  }
  address.port = impl_->options.port;
  // Kept within what ENet can number: 0 becomes 1 and 5000 becomes 4095.
  const size_t peerCount =
      std::min<size_t>(std::max<size_t>(impl_->options.maxPeers, 1), ENET_PROTOCOL_MAXIMUM_PEER_ID);
  impl_->host = enet_host_create(&address, peerCount, kRelayChannelCount, 0, 0);
  if (!impl_->host) {
    Log::Error(Cat("Relay could not listen on UDP ", impl_->options.bindAddress, ":", impl_->options.port));
    enet_deinitialize();
    return 0;
  }
  // Room for the largest frame a host sends: a full payload behind its connection header.
  impl_->host->maximumPacketSize = kRelayMaxPayloadBytes + kRelayHostDataHeaderBytes;
  // In place before the thread starts, so screening covers the first datagram too.
  impl_->host->intercept = &Impl::Intercept;
  ENetAddress bound{};
  // Asked from the socket because with port 0 the system picks one.
  enet_socket_get_address(impl_->host->socket, &bound);
  impl_->port = bound.port;
  // Left true by an earlier Stop; without this the new thread would end at once.
  impl_->stopping = false;
  impl_->thread = std::thread([this] { impl_->Run(); });
  Log::Info(Cat("Relay listening on port ", impl_->port));
  return impl_->port;
}

// The thread is joined before the host is destroyed, as it uses the host to the end and sends its
// farewells then. The tables are cleared because their peer pointers belong to that host. Without
// a running relay this does nothing, so the destructor may follow an explicit Stop.
void RelayServer::Stop() {
  if (!impl_->host) return;
  impl_->stopping = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  enet_host_destroy(impl_->host);
  impl_->host = nullptr;
  impl_->port = 0;
  impl_->peers.clear();
  impl_->matches.clear();
  enet_deinitialize();
}

uint16_t RelayServer::Port() const { return impl_->port; }

}  // namespace platform::net
