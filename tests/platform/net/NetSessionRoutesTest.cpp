// The layer's own messages are accepted only in their direction and in the link states their route
// names. Anything else is refused the same way wherever it arrives: logged, counted toward the
// malformed-peer disconnect, and without effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/NetRawPeer.h"
#include "platform/net/NetTestComponents.h"
#include "platform/net/NetWriter.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"

namespace {

using platform::World;
using platform::WorldScope;
using platform::net::ConnectionId;
using platform::net::NetWriter;
using testing_support::Bytes;
using testing_support::Framed;
using testing_support::NetTestCharacter;
using testing_support::RawPeer;
using testing_support::SentFramesOf;
using testing_support::TestSession;
using testing_support::TestSessionOptions;

Bytes Text(const std::string& text) {
  NetWriter writer;
  writer.WriteText(text);
  return {writer.Data().begin(), writer.Data().end()};
}

TEST(NetSessionRoutes, MessagesOutsideTheirDirectionOrStateAreRefusedAndCounted) {
  TestSessionOptions options;
  options.clients = 1;
  TestSession session(options);
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  World& client = session.Client(0);
  enum class To { Host, Client };
  struct Case {
    const char* name;
    To to;
    uint16_t type;
    Bytes body;
    const char* logged;
    bool counted;  // as malformed; otherwise only dropped
  };
  const Case cases[] = {
      {"a second connection check",
       To::Host,
       10,
       {1, 0},
       "message type 10 is accepted only before the connection check",
       true},
      {"a welcome", To::Host, 11, {1}, "message type 11 is not one a client sends", true},
      {"a spawn", To::Host, 16, {1, 0, 0}, "message type 16 is not one a client sends", true},
      {"a remote call", To::Host, 2, {0, 1}, "message type 2 is not one a client sends", true},
      {"the connected event's type", To::Host, 32, {}, "message type 32 is not one a client sends", true},
      {"an unassigned layer type", To::Host, 40, {}, "message type 40 is not one a client sends", true},
      {"a custom type without a handler", To::Host, 60, {1, 2}, "message type 60 has no handler", true},
      {"a command", To::Client, 5, {0xC9, 0xD7, 0x01, 0x01}, "message type 5 is not one a host sends", true},
      {"a connection check", To::Client, 10, {1, 0}, "message type 10 is not one a host sends", true},
      {"a ready report", To::Client, 14, Text("net_arena"), "message type 14 is not one a host sends", true},
      {"a second welcome",
       To::Client,
       11,
       {7},
       "message type 11 is accepted only before the host accepted this client",
       true},
      {"a custom type without a client handler",
       To::Client,
       61,
       {},
       "Message type 61 has no client handler",
       false},
  };
  for (const auto& c : cases) {
    World& receiver = c.to == To::Host ? host : client;
    const auto before = TestSession::Session(receiver).Stats();
    if (c.to == To::Host)
      session.Tap(client).SendRaw(0, Framed(c.type, c.body));
    else
      session.Tap(host).SendRaw(1, Framed(c.type, c.body));  // the client's link on the host
    session.Step(60);                                        // past the once-a-second limit on problem lines
    const auto& after = TestSession::Session(receiver).Stats();
    EXPECT_EQ(after.malformed - before.malformed, c.counted ? 1u : 0u) << c.name;
    EXPECT_EQ(after.dropped - before.dropped, c.counted ? 0u : 1u) << c.name;
    EXPECT_TRUE(receiver.Logs().Contains(c.logged)) << c.name;
  }
  // None of it took effect, and one stray message of each kind is not punished.
  ASSERT_TRUE(TestSession::Session(client).IsClientConnected());
  EXPECT_EQ(TestSession::Session(host).Connections().size(), 2u);
  auto* player = TestSession::LocalPlayer(client)->Get<NetTestCharacter>();
  auto* onHost = TestSession::Find<NetTestCharacter>(host, player->GetNetId());
  {
    WorldScope scope(client);
    player->SendCommand(&NetTestCharacter::CmdChangeState, 9);
  }
  ASSERT_TRUE(session.StepUntil([&] { return !onHost->states.empty(); }));
  EXPECT_EQ(onHost->senders.back(), 1);  // still the connection it was welcomed as
}

// The same message is refused or taken depending on how far its connection got.
TEST(NetSessionRoutes, ALinkStateDecidesWhatIsTaken) {
  TestSessionOptions options;
  options.clients = 1;
  TestSession session(options);
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  auto& hostSession = TestSession::Session(host);
  const Bytes hello = SentFramesOf(session, session.Client(0)).front();
  RawPeer peer;
  peer.transport = session.RawConnection();
  ASSERT_TRUE(session.StepUntil([&] {
    peer.Poll();
    return peer.connected;
  }));
  auto send = [&](uint16_t type, const Bytes& body) {
    peer.Send(Framed(type, body));
    session.Step(60);  // past the once-a-second limit on problem lines
    peer.Poll();
  };
  auto malformed = [&] { return hostSession.Stats().malformed; };

  uint64_t before = malformed();
  send(15, {});  // a player request before the connection check
  EXPECT_EQ(malformed(), before + 1);
  EXPECT_TRUE(host.Logs().Contains("a message before the connection check (type 15)"));

  peer.Send(hello);
  session.Step(3);
  ASSERT_EQ(hostSession.Connections().size(), 3u);
  const ConnectionId raw = hostSession.Connections().back();
  before = malformed();
  send(15, {});  // checked, but it never reported its level loaded
  EXPECT_EQ(malformed(), before + 1);
  EXPECT_TRUE(host.Logs().Contains("message type 15 is accepted only from a connection that is ready"));
  EXPECT_EQ(hostSession.PlayerObject(raw), nullptr);

  send(14, Text("net_arena"));
  ASSERT_TRUE(hostSession.IsConnectionReady(raw));
  before = malformed();
  send(15, {});
  EXPECT_EQ(malformed(), before);
  EXPECT_NE(hostSession.PlayerObject(raw), nullptr);
  EXPECT_FALSE(peer.gone);
}

}  // namespace
