/*
 * Checks the relay from its frame codecs up to whole matches carried over loopback UDP. A
 * MatchMaker issues the grants and a RelayServer built on it admits or refuses the peers that
 * present them; the peers are either the library's own transports, wrapped in probes that collect
 * events, or bare ENet peers that can break the rules. The tests never drive the relay themselves,
 * but a probe or bare peer moves only when it is polled, so each wait has to pump every peer whose
 * traffic it depends on. Events pile up in a probe and are not cleared, which is why the tests
 * compare running counts.
 */
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/relay/RelayProof.h"
#include "platform/net/relay/RelayProtocol.h"
#include "platform/net/relay/RelayTransport.h"
#include "service/MatchMakingTestSupport.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/relay/RelayServer.h"

namespace platform::net {
namespace {

using testing_support::Bytes;
using testing_support::MatchNamed;
using testing_support::PumpUntil;
using testing_support::Text;
using testing_support::TransportProbe;
using Type = TransportEvent::Type;

TEST(RelayProtocol, DecodersRefuseMalformedFrames) {
  RelayHello hello{kRelayProtocolVersion, 0x0102030405060708ull, 42, {}};
  hello.proof.fill(0xAB);
  const std::vector<uint8_t> encoded = RelayProtocol::EncodeHello(hello);
  auto decoded = RelayProtocol::DecodeHello(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->networkId, hello.networkId);
  EXPECT_EQ(decoded->nodeId, 42u);
  EXPECT_EQ(decoded->proof, hello.proof);

  // One byte short, one byte long, another kind in byte 0, and nothing at all: the decoder has to
  // insist on the exact length as well as on the kind.
  std::vector<uint8_t> truncated(encoded.begin(), encoded.end() - 1);
  std::vector<uint8_t> trailing = encoded;
  trailing.push_back(0);
  std::vector<uint8_t> wrongKind = encoded;
  wrongKind[0] = static_cast<uint8_t>(RelayFrameKind::Data);
  for (const auto& frame : {truncated, trailing, wrongKind, std::vector<uint8_t>{}})
    EXPECT_FALSE(RelayProtocol::DecodeHello(frame)) << frame.size() << " bytes";

  RelayChallenge challenge;
  // Multiples of 17 do not repeat within a byte's range (0, 17, 34 and so on), so a lost or
  // misplaced byte would show in the round trip.
  for (size_t i = 0; i < challenge.size(); ++i) challenge[i] = static_cast<uint8_t>(i * 17);
  const std::vector<uint8_t> offered = RelayProtocol::EncodeChallenge(challenge);
  EXPECT_EQ(RelayProtocol::DecodeChallenge(offered), challenge);
  EXPECT_LT(offered.size(), kRelayKnockBytes) << "a challenge is smaller than the knock it answers";
  std::vector<uint8_t> knock = RelayProtocol::EncodeKnock();
  EXPECT_TRUE(RelayProtocol::IsKnock(knock));
  knock.pop_back();
  EXPECT_FALSE(RelayProtocol::IsKnock(knock)) << "a short knock would draw more than it sent";
  EXPECT_FALSE(RelayProtocol::DecodeChallenge(std::vector<uint8_t>(offered.begin(), offered.end() - 1)));

  // An empty frame is in this list and in the client one, so both decoders have to check the
  // length before they look at a first byte.
  const std::vector<std::vector<uint8_t>> badHostSide = {
      {},     {3, 1, 0, 0}, {4, 1, 0, 0}, {4, 1, 0, 0, 0, 0}, {5, 1, 0, 0, 0},
      {2, 0}, {1},          {0},          {99, 1, 2, 3, 4}};
  for (const auto& frame : badHostSide) EXPECT_FALSE(RelayProtocol::DecodeHostSide(frame)) << frame.size();
  const std::vector<std::vector<uint8_t>> badClientSide = {{}, {2, 0}, {4, 1, 0, 0, 0}, {1}, {200}};
  for (const auto& frame : badClientSide)
    EXPECT_FALSE(RelayProtocol::DecodeClientSide(frame)) << frame.size();

  // Four different bytes in the connection id make a lost or swapped byte visible.
  const std::vector<uint8_t> hostData = RelayProtocol::EncodeHostData(0xA1B2C3D4u, Bytes("hi"));
  auto data = RelayProtocol::DecodeHostSide(hostData);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->connection, 0xA1B2C3D4u);
  EXPECT_EQ(std::string(data->payload.begin(), data->payload.end()), "hi");
  const std::vector<uint8_t> peerLeft = RelayProtocol::EncodePeerLeft(7, RelayCloseReason::Kicked);
  auto left = RelayProtocol::DecodeHostSide(peerLeft);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->reason, RelayCloseReason::Kicked);
  // An empty payload is a legal message, unlike an empty frame: the encoded form still holds its
  // kind.
  const std::vector<uint8_t> emptyData = RelayProtocol::EncodeClientData({});
  auto empty = RelayProtocol::DecodeClientSide(emptyData);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->payload.empty());
}

// Sets up one match with a running relay for each test. The host's grant is made in SetUp, client
// grants come from JoinGrant, and the probes are locals of the tests, so they are gone before the
// relay is.
class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RelayServerOptions options;
    // Port 0 lets the system choose a free port, which Start returns; 0 from Start means failure.
    // The two short times keep the tests quick: a peer that says nothing is given up after 0.2
    // seconds.
    options.port = 0;
    options.housekeepingSeconds = 0.01f;
    options.handshakeSeconds = 0.2f;
    relay = std::make_unique<RelayServer>(matchMaker, options);
    const uint16_t port = relay->Start();
    ASSERT_NE(port, 0);
    // This has to come before Create and before any Join: a grant carries the relay's address and
    // port, and the transports connect to whatever their grant says.
    matchMaker.SetRelayEndpoint("127.0.0.1", port);
    hostGrant = matchMaker.Create(MatchNamed("relayed", 8)).grant;
    ASSERT_NE(hostGrant.networkId, 0u);
  }

  // Each call joins the match anew and takes one more of its 8 places. The check is an EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value; after a
  // failed join the caller still gets a grant, with the failure recorded.
  MatchGrant JoinGrant() {
    JoinMatchRequest join;
    join.networkId = hostGrant.networkId;
    const GrantResult joined = matchMaker.Join(join);
    EXPECT_TRUE(joined.Succeeded()) << joined.extendedInfo;
    return joined.grant;
  }

  // Only starts the link. Nothing is known about its outcome until the probe has been polled.
  static TransportProbe Client(const MatchGrant& grant) { return {ConnectThroughRelay(grant), {}}; }
  // Each call opens another transport on the same host grant, and the relay refuses a second host
  // link while the first one stands.
  TransportProbe Host(int maxConnections = 8) {
    return {ListenThroughRelay(hostGrant, maxConnections, 0), {}};
  }

  // The host's connection id of each client, learnt from a reliable "I am <name>" message.
  std::map<std::string, ConnectionId> Introduce(
      TransportProbe& host, std::vector<std::pair<std::string, TransportProbe*>> clients) {
    // Connection ids do not tell the host which client is which, so each client names itself and
    // the id is read from the event that brought the name.
    for (auto& [name, probe] : clients) {
      const auto message = Bytes("I am " + name);
      probe->transport->Send(0, TransportChannel::ReliableOrdered, message);
    }
    std::vector<TransportProbe*> all{&host};
    for (auto& entry : clients) all.push_back(entry.second);
    // Counting after the sends is still early enough: the host's events grow only when it is
    // polled, which first happens in the pump below.
    const size_t before = host.Received();
    EXPECT_TRUE(PumpUntil(all, [&] { return host.Received() >= before + clients.size(); }));
    std::map<std::string, ConnectionId> ids;
    for (const auto& event : host.Of(Type::Received)) {
      const std::string text = Text(event.data);
      if (text.rfind("I am ", 0) == 0) ids[text.substr(5)] = event.connection;
    }
    return ids;
  }

  // Declared before the relay, which is built on it, so that it is destroyed after the relay.
  MatchMaker matchMaker{testing_support::FastMatchMakerOptions()};
  std::unique_ptr<RelayServer> relay;
  MatchGrant hostGrant;
};

// A bare ENet peer that sends whatever the test says, to see how the relay treats rule breakers. It
// knocks for its challenge like a real peer and connects with it, or with `connectData` when set.
class RawPeer {
 public:
  explicit RawPeer(uint16_t port, std::optional<uint32_t> connectData = std::nullopt,
                   const char* source = "127.0.0.1") {
    enet_initialize();
    ENetAddress local{};
    enet_address_set_host(&local, source);
    // One peer is all this host can hold. The local port stays 0, so every RawPeer gets its own
    // port and with it an address of its own in the relay's eyes.
    host_ = enet_host_create(&local, 1, kRelayChannelCount, 0, 0);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    if (!connectData) {
      // The knock leaves through the ENet host's own socket, because the challenge has to belong
      // to the address and port that the connect will come from. It is also done before the host
      // is first serviced, or ENet would read the relay's answer off the socket itself.
      challenge_ = KnockFor(host_->socket, address);
      if (challenge_) connectData = RelayProtocol::ConnectData(*challenge_);
    }
    // This only queues the connect; it goes out with the first service or flush. Without a
    // challenge the connect data is 0, and Challenge() tells the test that the knock got no
    // answer.
    peer_ = enet_host_connect(host_, &address, kRelayChannelCount, connectData.value_or(0));
  }

  // Knocks once and waits up to a second for the relay's challenge.
  static std::optional<RelayChallenge> KnockFor(ENetSocket socket, const ENetAddress& relay) {
    const std::vector<uint8_t> knock = RelayProtocol::EncodeKnock();
    // ENetBuffer has no const form; sending only reads the bytes, so the cast does no harm.
    ENetBuffer out{const_cast<uint8_t*>(knock.data()), knock.size()};
    enet_socket_send(socket, &relay, &out, 1);
    enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
    // A timeout also returns 0 here, and only the flag left in wait tells whether a datagram is
    // there, so both are checked.
    if (enet_socket_wait(socket, &wait, 1000) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE)) return std::nullopt;
    uint8_t datagram[64];
    ENetBuffer in{datagram, sizeof datagram};
    ENetAddress from{};
    const int received = enet_socket_receive(socket, &from, &in, 1);
    // Covers an error as well as a receive that yielded nothing; neither may reach the decoder as
    // a length.
    if (received <= 0) return std::nullopt;
    return RelayProtocol::DecodeChallenge(std::span<const uint8_t>(datagram, static_cast<size_t>(received)));
  }
  const std::optional<RelayChallenge>& Challenge() const { return challenge_; }
  // A Hello with the grant's answer to this peer's challenge.
  std::vector<uint8_t> HelloFor(const MatchGrant& grant) const {
    // The proof binds the token to this challenge, this match and this node, so the answer is of
    // no use to another peer. The token itself does not go into the frame.
    const RelayProofBytes proof =
        RelayProof::Answer(RelayProof::TokenKey(grant.accessToken), challenge_.value_or(RelayChallenge{}),
                           grant.networkId, grant.nodeId);
    return RelayProtocol::EncodeHello({kRelayProtocolVersion, grant.networkId, grant.nodeId, proof});
  }
  ~RawPeer() {
    // Destroying the host tells the relay nothing: ENet drops the peer without a disconnect
    // message, and to the relay it just falls silent.
    enet_host_destroy(host_);
    enet_deinitialize();
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  void Send(const std::vector<uint8_t>& frame, uint8_t channel = 0) {
    // Only queued until the next service or flush. The packet takes a copy of the frame, so a
    // temporary may be passed. Channel 0 is sent reliably, any other channel without that
    // guarantee.
    enet_peer_send(
        peer_, channel,
        enet_packet_create(frame.data(), frame.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0));
  }
  // Services the link until the relay ends it; its reason, or nullopt within the bound.
  std::optional<RelayCloseReason> UntilDisconnected(TransportProbe* alsoPoll = nullptr) {
    for (int i = 0; i < 2'000'000; ++i) {
      if (auto reason = Service()) return reason;
      // A transport in the same test moves only when polled, so its link would stall during this
      // loop if it were not passed in.
      if (alsoPoll) alsoPoll->Poll();
      std::this_thread::yield();
    }
    return std::nullopt;
  }
  // Sends what is queued (the connect, at first) and reads nothing: a half-open peer.
  void SendOnly() { enet_host_flush(host_); }
  // Services the link for `seconds`; the bytes the relay sent it so far.
  size_t ReceivedBytesAfter(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // ENet counts here what it read while being serviced. The challenge is not included, since
    // KnockFor takes it straight from the socket.
    return host_->totalReceivedData;
  }
  size_t SentBytes() const { return host_->totalSentData; }
  bool Connected() const { return connected_; }
  // One round of sending and receiving; true while the link lasts.
  bool Pump() { return !Service(); }
  // False when the link ends first and also when the bound runs out. Both this method and Pump
  // consume the close reason, so UntilDisconnected cannot report it afterwards.
  bool UntilConnected() {
    for (int i = 0; i < 2'000'000 && !connected_; ++i) {
      if (Service()) return false;
      std::this_thread::yield();
    }
    return connected_;
  }

 private:
  // Handles all events at hand without blocking and returns as soon as the link has ended, with
  // the reason decoded from the disconnect data. Received packets belong to the receiver and have
  // to be destroyed. connected_ is not reset, so Connected() means that the link was up at some
  // time.
  std::optional<RelayCloseReason> Service() {
    ENetEvent event;
    while (enet_host_service(host_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) return RelayCloseReasonFromCode(event.data);
    }
    return std::nullopt;
  }

  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  std::optional<RelayChallenge> challenge_;
  bool connected_ = false;
};

TEST_F(RelayTest, HostAndTwoClientsExchangeOnBothChannels) {
  TransportProbe host = Host();
  TransportProbe a = Client(JoinGrant());
  TransportProbe b = Client(JoinGrant());
  ASSERT_TRUE(host.transport && a.transport && b.transport);
  // Wait for both sides: the host has to know both clients before their introductions can be
  // matched to ids.
  ASSERT_TRUE(PumpUntil({&host, &a, &b},
                        [&] { return host.Count(Type::Connected) == 2 && a.Connected() && b.Connected(); }));
  auto ids = Introduce(host, {{"a", &a}, {"b", &b}});
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_NE(ids["a"], ids["b"]);
  for (const auto& event : host.Of(Type::Connected))
    EXPECT_TRUE(event.connection == ids["a"] || event.connection == ids["b"]);
  EXPECT_EQ(host.transport->Describe(ids["a"]), "relay:" + std::to_string(ids["a"]));

  // Clients to host, both channels; a frame shaped like the host's own addressing is only payload,
  // and a client cannot send to any connection but its host.
  const std::vector<uint8_t> sneaky =
      RelayProtocol::EncodeHostData(static_cast<uint32_t>(ids["b"]), Bytes("sneak"));
  a.transport->Send(0, TransportChannel::UnreliableSequenced, Bytes("a-fast"));
  a.transport->Send(0, TransportChannel::ReliableOrdered, sneaky);
  // A client knows its host as connection 0, so a send to any other id has to be dropped.
  a.transport->Send(ids["b"], TransportChannel::ReliableOrdered, Bytes("direct"));
  // 200,000 bytes do not fit in one UDP datagram, so this message has to be split on the way and
  // arrive whole.
  const std::vector<uint8_t> large(200'000, 0x5A);
  b.transport->Send(0, TransportChannel::ReliableOrdered, large);
  b.transport->Send(0, TransportChannel::UnreliableSequenced, Bytes("b-fast"));
  const size_t introduced = host.Received();
  // Five messages were sent but four are due: a-fast, the sneaky frame, the large one and b-fast.
  // The one addressed to b directly must not turn up.
  ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] { return host.Received() == introduced + 4; }));

  // Grouped by sender, since messages from different clients may interleave in any order. Within a
  // group the two channels are not ordered against each other either, so the checks below search
  // instead of comparing positions.
  std::multimap<ConnectionId, std::pair<TransportChannel, std::vector<uint8_t>>> atHost;
  const auto received = host.Of(Type::Received);
  for (size_t i = introduced; i < received.size(); ++i)
    atHost.emplace(received[i].connection, std::pair{received[i].channel, received[i].data});
  using Entry = std::pair<TransportChannel, std::vector<uint8_t>>;
  auto range = atHost.equal_range(ids["a"]);
  std::vector<Entry> fromA, fromB;
  for (auto it = range.first; it != range.second; ++it) fromA.push_back(it->second);
  range = atHost.equal_range(ids["b"]);
  for (auto it = range.first; it != range.second; ++it) fromB.push_back(it->second);
  EXPECT_EQ(fromA.size(), 2u);
  EXPECT_EQ(fromB.size(), 2u);
  EXPECT_NE(
      std::find(fromA.begin(), fromA.end(), Entry{TransportChannel::UnreliableSequenced, Bytes("a-fast")}),
      fromA.end());
  EXPECT_NE(std::find(fromA.begin(), fromA.end(), Entry{TransportChannel::ReliableOrdered, sneaky}),
            fromA.end());
  EXPECT_NE(std::find(fromB.begin(), fromB.end(), Entry{TransportChannel::ReliableOrdered, large}),
            fromB.end());
  EXPECT_NE(
      std::find(fromB.begin(), fromB.end(), Entry{TransportChannel::UnreliableSequenced, Bytes("b-fast")}),
      fromB.end());

  // Host to each client, both channels: each gets only its own.
  host.transport->Send(ids["a"], TransportChannel::ReliableOrdered, Bytes("to a"));
  host.transport->Send(ids["a"], TransportChannel::UnreliableSequenced, Bytes("to a, fast"));
  host.transport->Send(ids["b"], TransportChannel::ReliableOrdered, Bytes("to b"));
  host.transport->Send(ids["b"], TransportChannel::UnreliableSequenced, Bytes("to b, fast"));
  ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] { return a.Received() == 2 && b.Received() == 2; }));
  for (auto [probe, name] : {std::pair{&a, std::string("a")}, std::pair{&b, std::string("b")}}) {
    const auto got = probe->Of(Type::Received);
    std::vector<Entry> entries;
    for (const auto& event : got) {
      // The id the host uses for a client stays on the host's side; the client sees its host as 0.
      EXPECT_EQ(event.connection, 0);
      entries.emplace_back(event.channel, event.data);
    }
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        Entry{TransportChannel::ReliableOrdered, Bytes("to " + name)}),
              entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        Entry{TransportChannel::UnreliableSequenced, Bytes("to " + name + ", fast")}),
              entries.end());
  }
  EXPECT_FALSE(host.Disconnected() || a.Disconnected() || b.Disconnected());
}

TEST_F(RelayTest, RefusesGrantsThatDoNotMatch) {
  TransportProbe host = Host();
  const MatchGrant first = JoinGrant();
  const MatchGrant second = JoinGrant();
  TransportProbe linked = Client(first);
  // The first grant has to be in use before the cases run, or the case of a grant already linked
  // would simply be admitted.
  ASSERT_TRUE(PumpUntil({&host, &linked}, [&] { return linked.Connected(); }));

  struct Case {
    const char* what;
    MatchGrant grant;
  };
  std::vector<Case> cases;
  MatchGrant wrongToken = second;
  // Swapping in A or B, whichever is not there already, changes the token for certain and keeps
  // its length.
  wrongToken.accessToken[0] = wrongToken.accessToken[0] == 'A' ? 'B' : 'A';
  cases.push_back({"wrong token", wrongToken});
  MatchGrant otherNode = second;
  otherNode.accessToken = first.accessToken;
  cases.push_back({"another client's token", otherNode});
  MatchGrant hostToken = second;
  hostToken.accessToken = hostGrant.accessToken;
  cases.push_back({"the host's token on a client node", hostToken});
  MatchGrant otherMatch = second;
  otherMatch.networkId += 1;
  cases.push_back({"unknown match", otherMatch});
  cases.push_back({"a grant already linked", first});
  cases.push_back({"a second host link", hostGrant});

  for (const auto& c : cases) {
    TransportProbe intruder = Client(c.grant);
    ASSERT_TRUE(intruder.transport) << c.what;
    ASSERT_TRUE(PumpUntil({&host, &linked, &intruder}, [&] { return intruder.Disconnected(); })) << c.what;
    // All cases end with the same reason, so a refusal does not give away whether the match, the
    // node or the token was wrong. The intruder must not see a connect before it.
    EXPECT_FALSE(intruder.Connected()) << c.what;
    EXPECT_EQ(intruder.Of(Type::Disconnected).at(0).reason, "refused") << c.what;
  }
  // The refused attempts were not announced to the host, and those that borrowed an identity
  // already linked did not push out its rightful owner.
  EXPECT_EQ(host.Count(Type::Connected), 1u);
  EXPECT_FALSE(host.Disconnected() || linked.Disconnected());

  // The untouched grant still works.
  TransportProbe rightful = Client(second);
  // Three of the failed attempts used this grant's node id with a wrong token; they must not have
  // used up or blocked the grant.
  EXPECT_TRUE(PumpUntil({&host, &linked, &rightful},
                        [&] { return rightful.Connected() && host.Count(Type::Connected) == 2; }));
}

TEST_F(RelayTest, DisconnectsReachTheOtherSide) {
  TransportProbe host = Host();
  TransportProbe a = Client(JoinGrant());
  TransportProbe b = Client(JoinGrant());
  ASSERT_TRUE(PumpUntil({&host, &a, &b},
                        [&] { return host.Count(Type::Connected) == 2 && a.Connected() && b.Connected(); }));
  auto ids = Introduce(host, {{"a", &a}, {"b", &b}});
  ASSERT_EQ(ids.size(), 2u);

  // A client leaving is reported to the host, and its place in the match is free again.
  a.transport->Close();
  // The closed transport is left out of the pump; the news has to reach the host through the
  // relay.
  ASSERT_TRUE(PumpUntil({&host, &b}, [&] { return host.Disconnected(); }));
  auto gone = host.Of(Type::Disconnected);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].connection, ids["a"]);
  EXPECT_EQ(gone[0].reason, "closed");
  // Host, a and b made three; without a there are two.
  EXPECT_EQ(matchMaker.List({}).matches.at(0).currentSize, 2);
  host.transport->Send(ids["a"], TransportChannel::ReliableOrdered, Bytes("too late"));  // dropped, harmless

  // The host turning a client away.
  host.transport->Disconnect(ids["b"]);
  // The host also gets a disconnect event for a client it kicked itself, so its count goes from
  // one to two.
  ASSERT_TRUE(
      PumpUntil({&host, &b}, [&] { return b.Disconnected() && host.Count(Type::Disconnected) == 2; }));
  EXPECT_EQ(b.Of(Type::Disconnected).at(0).reason, "kicked");
  EXPECT_EQ(host.Of(Type::Disconnected).at(1).connection, ids["b"]);

  // The host leaving takes its clients with it.
  TransportProbe c = Client(JoinGrant());
  ASSERT_TRUE(PumpUntil({&host, &c}, [&] { return c.Connected(); }));
  host.transport->Close();
  // Only the client is pumped, as the host's transport is closed by now.
  ASSERT_TRUE(PumpUntil({&c}, [&] { return c.Disconnected(); }));
  EXPECT_EQ(c.Of(Type::Disconnected).at(0).reason, "host left");
}

TEST_F(RelayTest, DisconnectsPeersThatBreakTheProtocol) {
  TransportProbe host = Host();
  ASSERT_TRUE(host.transport);
  // One grant serves all the cases: none of them is admitted, so it is still unused when the rogue
  // peer needs it at the end.
  const MatchGrant spare = JoinGrant();

  enum Hello { kGood, kFuture, kForeignChallenge, kPlainToken };
  auto helloOf = [&](RawPeer& peer, Hello kind) {
    std::vector<uint8_t> hello = peer.HelloFor(spare);
    // Byte 0 is the frame kind and byte 1 the protocol version.
    if (kind == kFuture) hello[1] = kRelayProtocolVersion + 1;
    if (kind == kForeignChallenge) {  // an answer captured from another peer's exchange
      // The other peer knocks from its own port and so gets its own challenge. Its answer is built
      // with the right token and is wrong only for the peer that sends it here.
      RawPeer other(relay->Port());
      hello = other.HelloFor(spare);
    }
    if (kind == kPlainToken) {  // the token itself where the proof goes
      // The proof fills the last kRelayProofBytes of the Hello, so writing there leaves the
      // version and the ids intact.
      std::copy_n(spare.accessToken.begin(), kRelayProofBytes, hello.end() - kRelayProofBytes);
    }
    return hello;
  };
  // The expected reasons draw a line: a peer that uses the protocol wrongly gets ProtocolError,
  // while a well-formed Hello with a bad proof gets Refused.
  const std::vector<std::tuple<const char*, std::optional<Hello>, uint8_t, RelayCloseReason>> cases = {
      {"data before hello", std::nullopt, 0, RelayCloseReason::ProtocolError},
      {"hello on the unreliable channel", kGood, 1, RelayCloseReason::ProtocolError},
      {"hello of another version", kFuture, 0, RelayCloseReason::ProtocolError},
      {"an answer to another peer's challenge", kForeignChallenge, 0, RelayCloseReason::Refused},
      {"the token in place of the answer", kPlainToken, 0, RelayCloseReason::Refused},
  };
  for (const auto& [what, hello, channel, expected] : cases) {
    RawPeer peer(relay->Port());
    // The ENet link comes up before any Hello is sent; being connected at this level does not mean
    // being admitted.
    ASSERT_TRUE(peer.UntilConnected()) << what;
    peer.Send(hello ? helloOf(peer, *hello) : RelayProtocol::EncodeClientData(Bytes("x")), channel);
    EXPECT_EQ(peer.UntilDisconnected(&host), expected) << what;
  }
  RawPeer silent(relay->Port());
  // Servicing the peer completes ENet's own handshake, but no Hello follows, so the relay ends the
  // link after the 0.2 seconds set in SetUp.
  EXPECT_EQ(silent.UntilDisconnected(&host), RelayCloseReason::HandshakeTimeout);
  EXPECT_FALSE(host.Connected());

  // An admitted client that sends a host's frame is dropped, and its host hears why.
  RawPeer rogue(relay->Port());
  ASSERT_TRUE(rogue.UntilConnected());
  rogue.Send(rogue.HelloFor(spare));
  // PumpUntil knows only probes, so the condition itself services the bare peer on every round. If
  // the relay dropped the peer, Pump would return false and the host's connect alone would not
  // satisfy the wait.
  ASSERT_TRUE(PumpUntil({&host}, [&] { return rogue.Pump() && host.Connected(); }));
  rogue.Send(RelayProtocol::EncodeConnectionFrame(RelayFrameKind::Kick, 1));
  EXPECT_EQ(rogue.UntilDisconnected(&host), RelayCloseReason::ProtocolError);
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Disconnected(); }));
  EXPECT_EQ(host.Of(Type::Disconnected).at(0).reason, "protocol error");
}

TEST_F(RelayTest, ClientThatArrivesFirstWaitsForItsHost) {
  TransportProbe early = Client(JoinGrant());
  // A wait that is meant to fail runs to its bound, so the bound is 20,000 rounds here and not the
  // default two million. The client must be neither connected nor turned away meanwhile.
  EXPECT_FALSE(PumpUntil(
      {&early}, [&] { return early.Connected() || early.Disconnected(); }, 20'000));
  TransportProbe host = Host();
  ASSERT_TRUE(PumpUntil({&host, &early}, [&] { return early.Connected() && host.Connected(); }));
  early.transport->Send(0, TransportChannel::ReliableOrdered, Bytes("hello"));
  ASSERT_TRUE(PumpUntil({&host, &early}, [&] { return host.Received() == 1; }));
  EXPECT_EQ(Text(host.Of(Type::Received)[0].data), "hello");
}

TEST_F(RelayTest, DestroyedMatchDisconnectsItsPeers) {
  TransportProbe host = Host();
  TransportProbe client = Client(JoinGrant());
  ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return client.Connected() && host.Connected(); }));
  // The test tells only the match maker; the relay has to find out from there and close both
  // links.
  ASSERT_TRUE(matchMaker.Destroy(hostGrant.networkId, hostGrant.accessToken).Succeeded());
  ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return client.Disconnected() && host.Disconnected(); }));
  EXPECT_EQ(client.Of(Type::Disconnected).at(0).reason, "match closed");
  EXPECT_EQ(host.Of(Type::Disconnected).at(0).reason, "match closed");
}

TEST_F(RelayTest, HostTurnsAwayClientsBeyondItsLimit) {
  // The match has 8 places, so the match maker still grants the second join. The limit of 1
  // belongs to the host's transport, which has to turn that client away itself.
  TransportProbe host = Host(1);
  TransportProbe a = Client(JoinGrant());
  ASSERT_TRUE(PumpUntil({&host, &a}, [&] { return host.Connected(); }));
  TransportProbe b = Client(JoinGrant());
  ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] { return b.Disconnected(); }));
  // The host's user does not hear of the client that was turned away.
  EXPECT_EQ(host.Count(Type::Connected), 1u);
  EXPECT_FALSE(a.Disconnected());
}

TEST_F(RelayTest, LocalPortIsASettingAndAGrantWithoutRelayFails) {
  TransportProbe probe = Host();
  const uint16_t taken = probe.transport->BoundPort();
  ASSERT_NE(taken, 0);
  // Two hosts on one machine need two ports: a port in use is refused, a free one is honoured.
  EXPECT_EQ(ListenThroughRelay(hostGrant, 4, taken), nullptr);
  auto other = ListenThroughRelay(hostGrant, 4, 0);
  ASSERT_NE(other, nullptr);
  const uint16_t freePort = other->BoundPort();
  // The port has to be released before it can be asked for by number.
  other.reset();
  auto chosen = ListenThroughRelay(hostGrant, 4, freePort);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->BoundPort(), freePort);

  MatchGrant nowhere = hostGrant;
  nowhere.address = "";
  EXPECT_EQ(ConnectThroughRelay(nowhere), nullptr);
  EXPECT_EQ(ListenThroughRelay(nowhere, 4, 0), nullptr);
}

}  // namespace
}  // namespace platform::net

namespace platform::net {
namespace {

TEST_F(RelayTest, AnAddressThatHasNotProvedItselfDrawsLessThanItSent) {
  // A connect without the address's challenge, as a forged source would send it: no answer at all.
  RawPeer forged(relay->Port(), 0x12345678u);
  const size_t received = forged.ReceivedBytesAfter(0.5);
  // Shows that the silence is the relay's doing: the connect did leave this peer.
  EXPECT_GT(forged.SentBytes(), 0u);
  EXPECT_EQ(received, 0u);
  EXPECT_FALSE(forged.Connected());

  // A knock draws one challenge, smaller than the knock; anything else draws nothing.
  const ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ENetAddress relayAddress{};
  enet_address_set_host(&relayAddress, "127.0.0.1");
  relayAddress.port = relay->Port();
  // KnockFor also reads the challenge off the socket, so anything that arrives after this can only
  // be an answer to the short knock.
  EXPECT_TRUE(RawPeer::KnockFor(probe, relayAddress));
  std::vector<uint8_t> shortKnock = RelayProtocol::EncodeKnock();
  shortKnock.pop_back();
  ENetBuffer out{shortKnock.data(), shortKnock.size()};
  enet_socket_send(probe, &relayAddress, &out, 1);
  enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
  // A return of 0 means that the wait itself worked, with or without data; the flag checked next
  // tells whether something came within the 300 milliseconds.
  EXPECT_EQ(enet_socket_wait(probe, &wait, 300), 0);
  EXPECT_FALSE(wait & ENET_SOCKET_WAIT_RECEIVE) << "a short knock was answered";
  enet_socket_destroy(probe);
}

TEST_F(RelayTest, HalfOpenConnectsFromOneAddressCannotLockOutAHost) {
  RelayServerOptions options;
  options.port = 0;
  options.maxPeers = 8;
  options.housekeepingSeconds = 0.01f;
  // A second relay on the same match maker, with room for just 8 peers. Grants from the fixture
  // are valid here too once their port is changed to this relay's.
  RelayServer small(matchMaker, options);
  MatchGrant grant = hostGrant;
  grant.port = small.Start();
  ASSERT_NE(grant.port, 0);

  // Proven connects from one address that never finish ENet's handshake, more than the relay holds.
  std::vector<std::unique_ptr<RawPeer>> halfOpen;
  // Three times 8 makes 24 peers for 8 places. They come from a second loopback address, so that
  // they do not spend the share of the address the valid peers use.
  for (int i = 0; i < 3 * static_cast<int>(options.maxPeers); ++i) {
    halfOpen.push_back(std::make_unique<RawPeer>(grant.port, std::nullopt, "127.0.0.2"));
    ASSERT_TRUE(halfOpen.back()->Challenge());
    // The connect goes out but its answer is not read, so ENet's handshake stays unfinished. The
    // vector keeps all the peers alive until the end of the test.
    halfOpen.back()->SendOnly();
  }
  // The host and a client with valid grants still get in (the host sees its client join).
  TransportProbe host{ListenThroughRelay(grant, 8, 0), {}};
  MatchGrant joined = JoinGrant();
  joined.port = grant.port;
  TransportProbe client = Client(joined);
  ASSERT_TRUE(host.transport && client.transport);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Bounded by time, as each round sleeps. The half-open peers are left unserviced here, or their
  // handshakes would go on.
  while (!(host.Connected() && client.Connected()) && std::chrono::steady_clock::now() < until) {
    host.Poll();
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(host.Connected() && client.Connected()) << "a valid grant was locked out";

  // Of the flood, only the per-address share was ever answered.
  size_t answered = 0;
  for (auto& peer : halfOpen) answered += peer->ReceivedBytesAfter(0) > 0 ? 1 : 0;
  EXPECT_LE(answered, options.halfOpenPerAddress);
}

}  // namespace
}  // namespace platform::net
