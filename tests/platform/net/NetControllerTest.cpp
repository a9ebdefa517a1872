// The session controller's own ways in and out: single player without a socket, hosting on its
// port, joining by address and port, and what a client does when the host goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/content/LevelLoader.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetTestComponents.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"

namespace {

using platform::World;
using platform::WorldScope;
using testing_support::NetTestPlayer;
using testing_support::TestSession;
using testing_support::TestSessionOptions;

// No clients and no automatic start, so each test opens its session through the controller itself.
TestSessionOptions Unstarted() {
  TestSessionOptions options;
  options.clients = 0;
  options.start = false;
  return options;
}

// The controller's sockets are serviced on their own threads, as in the game, so datagrams need
// real time to pass between frames.
bool StepUntilInRealTime(TestSession& session, const std::function<bool()>& condition) {
  // The limit is wall-clock time, not a frame count, because the socket threads do not advance
  // with the simulated frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so a state that already holds returns true
  // without a step.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    session.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(NetController, SinglePlayerIsAHostWithoutASocket) {
  TestSession session(Unstarted());
  World& host = session.Host();
  {
    // The scope makes this world the current one for the controller call and closes before the
    // session steps its worlds.
    WorldScope scope(host);
    ASSERT_TRUE(TestSession::Controller(host).StartSinglePlayer());
  }
  ASSERT_TRUE(session.StepUntil([&] { return session.EveryoneHasAPlayer(); }));
  auto& net = TestSession::Session(host);
  EXPECT_EQ(net.ActiveTransport(), nullptr);
  EXPECT_EQ(net.BoundPort(), 0);
  // The host's own player occupies the local connection, and without a transport that is the
  // entire list.
  EXPECT_EQ(net.Connections(), std::vector<platform::net::ConnectionId>{platform::net::kLocalConnection});
  EXPECT_EQ(host.Levels().ActiveLevel(), "net_arena");
  auto* player = TestSession::LocalPlayer(host)->Get<NetTestPlayer>();
  // One object holds every role at once here: the same process is server and client, and the
  // player belongs to it.
  EXPECT_TRUE(player->IsHost() && player->IsClient() && player->IsOwner() && player->IsLocalPlayer());
}

TEST(NetController, HostsOnItsPortClientsJoinByAddressAndReturnOfflineWhenItStops) {
  TestSession session(Unstarted());
  World& host = session.Host();
  auto& hostController = TestSession::Controller(host);
  // Port 0 leaves the choice to the system, so parallel runs do not collide. The real number is
  // known only after the start, which is why it is read back from BoundPort below.
  hostController.NetworkPort = 0;  // any free port
  {
    WorldScope scope(host);
    ASSERT_TRUE(hostController.StartHost());
  }
  // The pointer form of dynamic_cast gives null for any other transport, so the assertion after it
  // checks the type as well as the presence.
  auto* socket = dynamic_cast<platform::net::EnetTransport*>(TestSession::Session(host).ActiveTransport());
  ASSERT_NE(socket, nullptr);
  EXPECT_TRUE(socket->HasServiceThread());
  const uint16_t port = TestSession::Session(host).BoundPort();
  ASSERT_NE(port, 0);

  World& client = session.Client(session.AddClient(false));
  int connectNotices = 0;
  // The handler is registered before the client starts, so the notice cannot arrive unseen. The
  // lambda counts into a local by reference, and exactly one call is expected by the time everyone
  // has a player.
  TestSession::Session(client).SetClientHandler(
      static_cast<uint16_t>(platform::net::NetMessageType::Connected),
      [&](platform::net::NetReader&) { ++connectNotices; });
  {
    WorldScope scope(client);
    ASSERT_TRUE(TestSession::Controller(client).StartClient("127.0.0.1", port));
  }
  ASSERT_TRUE(StepUntilInRealTime(session, [&] { return session.EveryoneHasAPlayer(); }));
  EXPECT_EQ(connectNotices, 1);
  EXPECT_TRUE(client.Logs().Contains("Connecting to 127.0.0.1:" + std::to_string(port)));
  EXPECT_EQ(client.Levels().ActiveLevel(), "net_arena");

  {
    WorldScope scope(host);
    hostController.StopHost();
  }
  // The client is never told to stop. Losing the host must both end its session and bring it back
  // to the lobby level, and real time has to pass for the disconnect to reach it.
  ASSERT_TRUE(StepUntilInRealTime(session, [&] {
    return !TestSession::Session(client).IsActive() && client.Levels().ActiveLevel() == "net_lobby";
  }));
  EXPECT_EQ(host.Levels().ActiveLevel(), "net_lobby");
  // The loaded flag must be cleared along with the session, or it would still describe the arena
  // that was left.
  EXPECT_FALSE(TestSession::Controller(client).ClientLevelLoaded());
}

}  // namespace
