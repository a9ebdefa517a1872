// How often the host sends: changed values at most at the send rate (a change after a quiet spell
// at once), messages at the end of the frame that queued them with the changed values along, and a
// client's commands at the end of their frame whatever the rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/NetFrame.h"
#include "platform/net/NetTestComponents.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"

namespace {

using platform::Vector3;
using platform::World;
using platform::WorldScope;
using platform::net::FrameCursor;
using platform::net::FrameView;
using platform::net::NetMessageType;
using testing_support::NetTestCharacter;
using testing_support::TapTransport;
using testing_support::TestSession;
using testing_support::TestSessionOptions;

constexpr float kFrame = 1.0f / 60;

// A host and one client, both set to `sendRate`, once the client holds its player.
struct RateSession {
  explicit RateSession(float sendRate) : session(Options()) {
    TestSession::Controller(session.Host()).SendRate = sendRate;
    session.StartHost();
    session.AddClient(false);
    TestSession::Controller(session.Client(0)).SendRate = sendRate;
    session.ConnectClient(0);
    ready = session.StepUntil([&] { return session.EveryoneHasAPlayer(); });
    if (!ready) return;
    World& client = session.Client(0);
    mine = TestSession::LocalPlayer(client)->Get<NetTestCharacter>();
    onHost = TestSession::Find<NetTestCharacter>(session.Host(), mine->GetNetId());
    session.Step(30, kFrame);  // a quiet spell: nothing left to send
    HostPackets();
  }
  static TestSessionOptions Options() {
    TestSessionOptions options;
    options.clients = 0;
    options.start = false;
    return options;
  }
  // The message kinds of each packet the host sent since the last call.
  std::vector<std::vector<uint16_t>> HostPackets() {
    TapTransport& tap = session.Tap(session.Host());
    std::vector<std::vector<uint16_t>> packets;
    for (const auto& packet : tap.Sent()) {
      FrameCursor cursor(packet.data);
      FrameView view;
      packets.emplace_back();
      while (cursor.Next(view)) packets.back().push_back(view.type);
    }
    tap.ClearSent();
    return packets;
  }
  void ChangeOnHost(float x) {
    WorldScope scope(session.Host());
    onHost->positionSync = Vector3(x, 0, 0);
  }

  TestSession session;
  bool ready = false;
  NetTestCharacter* mine = nullptr;
  NetTestCharacter* onHost = nullptr;
};

constexpr auto kUpdate = static_cast<uint16_t>(NetMessageType::Update);
constexpr auto kCall = static_cast<uint16_t>(NetMessageType::Call);

TEST(NetSessionSendRate, AValueChangedEveryFrameLeavesAtMostAtTheSendRate) {
  struct Case {
    float sendRate;
    std::vector<int> sendingFrames;  // of twelve 60 Hz frames, each of which changes the value
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {30, {0, 2, 4, 6, 8, 10}},
      {10, {0, 6}},
  };
  for (const auto& c : cases) {
    RateSession rate(c.sendRate);
    ASSERT_TRUE(rate.ready) << c.sendRate;
    std::vector<int> sending;
    for (int frame = 0; frame < 12; ++frame) {
      rate.ChangeOnHost(static_cast<float>(frame + 1));
      rate.session.Host().Step(kFrame);
      for (const auto& packet : rate.HostPackets()) {
        EXPECT_EQ(packet, std::vector<uint16_t>{kUpdate}) << c.sendRate;
        sending.push_back(frame);
      }
      for (size_t i = 0; i < rate.session.ClientCount(); ++i) rate.session.Client(i).Step(kFrame);
    }
    EXPECT_EQ(sending, c.sendingFrames) << c.sendRate;
    // The last value arrives, late by less than one interval.
    rate.session.Step(6, kFrame);
    EXPECT_EQ(rate.mine->positionSync->x, 12.0f) << c.sendRate;
  }
}

TEST(NetSessionSendRate, ACallLeavesInItsFrameAndTakesTheChangedValuesAlong) {
  RateSession rate(10);
  ASSERT_TRUE(rate.ready);
  rate.ChangeOnHost(1);
  rate.session.Step(1, kFrame);  // the first change after a quiet spell leaves at once
  EXPECT_EQ(rate.HostPackets(), (std::vector<std::vector<uint16_t>>{{kUpdate}}));
  rate.ChangeOnHost(2);
  rate.session.Step(1, kFrame);  // the next waits for the interval...
  EXPECT_TRUE(rate.HostPackets().empty());
  {
    WorldScope scope(rate.session.Host());  // ...unless a message goes out anyway
    rate.onHost->SendRemoteCall(&NetTestCharacter::RpcAttackAnimation, 3);
  }
  rate.session.Step(1, kFrame);
  EXPECT_EQ(rate.HostPackets(), (std::vector<std::vector<uint16_t>>{{kCall, kUpdate}}));
  rate.session.Step(2, kFrame);
  EXPECT_EQ(rate.mine->received, std::vector<std::string>{"RpcAttackAnimation 3"});
  EXPECT_EQ(rate.mine->positionSync->x, 2.0f);
}

TEST(NetSessionSendRate, ClientCommandsLeaveAtTheEndOfTheirFrameWhateverTheRate) {
  RateSession rate(1);
  ASSERT_TRUE(rate.ready);
  World& client = rate.session.Client(0);
  TapTransport& tap = rate.session.Tap(client);
  for (uint8_t state = 1; state <= 3; ++state) {
    tap.ClearSent();
    {
      WorldScope scope(client);
      rate.mine->SendCommand(&NetTestCharacter::CmdChangeState, state);
    }
    client.Step(kFrame);
    EXPECT_EQ(tap.Sent().size(), 1u) << int(state);
    rate.session.Host().Step(kFrame);
    EXPECT_EQ(rate.onHost->states.size(), state);
  }
}

}  // namespace
