// Hostile input: a raw peer that passes the connection check with a real client's bytes and then
// sends garbage, floods, or keeps sending malformed messages. The host must drop it and keep serving.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/net/NetIdentity.h"
#include "platform/net/NetRawPeer.h"
#include "platform/net/NetTestComponents.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"

namespace {

using platform::Quaternion;
using platform::SceneObject;
using platform::Vector3;
using platform::World;
using platform::WorldScope;
using testing_support::Bytes;
using testing_support::Framed;
using testing_support::Join;
using testing_support::NetLink;
using testing_support::NetTestCharacter;
using testing_support::NetTestHealth;
using testing_support::RawPeer;
using testing_support::SentFramesOf;
using testing_support::TestSession;
using testing_support::TestSessionOptions;

// Whole frames (header included) the good client sent so far: its connection check first.
std::vector<Bytes> GoodFrames(TestSession& session) { return SentFramesOf(session, session.Client(0)); }

// Joins copies of one frame into a single packet, so a burst reaches the host in one Send. Forty
// frames of a four-byte header and a two-byte body make 240 bytes.
Bytes Repeated(const Bytes& frame, int times) {
  Bytes packet;
  for (int i = 0; i < times; ++i) packet.insert(packet.end(), frame.begin(), frame.end());
  return packet;
}

// The good client still gets new objects and its commands still run.
void ExpectStillServing(TestSession& session) {
  World& host = session.Host();
  World& good = session.Client(0);
  ASSERT_TRUE(TestSession::Session(host).IsHost());
  ASSERT_TRUE(TestSession::Session(good).IsClientConnected());
  SceneObject* crate;
  {
    WorldScope scope(host);
    crate = host.Instantiate("net/crate", Vector3(), Quaternion::Identity());
    ASSERT_TRUE(TestSession::Session(host).Spawn(*crate));
  }
  // The id, not the pointer, ties the host's crate to the client's copy, since each world holds
  // its own object.
  const auto id = crate->Get<platform::net::NetIdentity>()->GetNetId();
  EXPECT_TRUE(session.StepUntil([&] { return TestSession::Find(good, id) != nullptr; }));
  auto* player = TestSession::LocalPlayer(good)->Get<NetTestCharacter>();
  auto* onHost = TestSession::Find<NetTestCharacter>(host, player->GetNetId());
  // Counted rather than assumed zero: in the random-frame test the good client has already sent
  // one such command before this helper runs.
  const size_t before = onHost->states.size();
  {
    WorldScope scope(good);
    player->SendCommand(&NetTestCharacter::CmdChangeState, 77);
  }
  EXPECT_TRUE(session.StepUntil([&] { return onHost->states.size() == before + 1; }));
}

TEST(NetHostile, RandomAndMutatedFramesFromARawEnetPeerLeaveTheHostServing) {
  TestSessionOptions options;
  options.link = NetLink::Enet;
  options.clients = 1;
  TestSession session(options);
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  {
    World& good = session.Client(0);
    WorldScope scope(good);
    auto* player = TestSession::LocalPlayer(good)->Get<NetTestCharacter>();
    // Three commands with different arguments put integer, vector, float and text bodies among the
    // samples that are mutated below.
    player->SendCommand(&NetTestCharacter::CmdChangeState, 1);
    player->SendCommand(&NetTestCharacter::CmdUpdateTransform, Vector3(1, 2, 3), 90.0f);
    player->SendCommand(&NetTestHealth::CmdOnDead, -1, 3, std::string("fall"));
  }
  session.Step(3);
  const std::vector<Bytes> samples = GoodFrames(session);
  ASSERT_GE(samples.size(), 5u);
  const Bytes& hello = samples.front();

  // The fixed seed repeats the same frames on each run, so a failure can be reproduced. Adding or
  // removing a draw shifts everything after it.
  std::mt19937 random(12345);
  // The bound must not be zero, because the remainder would be undefined. Callers that subtract
  // the header size check for a longer frame first.
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const uint16_t kinds[] = {2, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 32, 48, 49, 0, 65535};
  auto makeFrame = [&]() -> Bytes {
    // Draws 0 to 3 out of 0 to 9 take this branch, so about four frames in ten are noise and the
    // others start from a real frame.
    if (below(10) < 4) {  // noise with a plausible header
      Bytes body(below(48));
      for (auto& b : body) b = static_cast<uint8_t>(random());
      return Framed(kinds[below(std::size(kinds))], body);
    }
    Bytes frame = samples[below(samples.size())];
    switch (below(5)) {
      case 0:  // flip bits in the body
        // The first four bytes are the header and stay intact, so the frame is still split off
        // correctly and the damage reaches the body's own parser.
        for (int i = 0; i < 3 && frame.size() > 4; ++i) frame[4 + below(frame.size() - 4)] ^= 1u << below(8);
        break;
      case 1:  // cut the body short, keeping the frame consistent
        // Keeps from zero to all but one of the body bytes: an 11-byte frame has a 7-byte body, of
        // which 0 to 6 remain. Framed then writes the matching length.
        if (frame.size() > 4)
          frame = Framed(frame[2] | frame[3] << 8,
                         Bytes(frame.begin() + 4, frame.begin() + 4 + below(frame.size() - 4)));
        break;
      case 2:  // trailing bytes
        // The bound is drawn again on each pass, so one to eight bytes are added and short tails
        // are likelier.
        for (int i = 0; i < 1 + static_cast<int>(below(8)); ++i)
          frame.push_back(static_cast<uint8_t>(random()));
        // Framing again counts the extra bytes in the length. Otherwise they would be read as the
        // header of the next frame in the packet.
        frame = Framed(frame[2] | frame[3] << 8, Bytes(frame.begin() + 4, frame.end()));
        break;
      case 3:  // another kind
        // The cast keeps the low byte and the high byte becomes zero, so 65535 turns into type 255
        // here.
        frame[2] = static_cast<uint8_t>(kinds[below(std::size(kinds))]);
        frame[3] = 0;
        break;
      default:  // a length that lies
        // A wrong length moves the point where the next frame is looked for, so the frames behind
        // it in the same packet can be misread too.
        frame[0] = static_cast<uint8_t>(random());
        frame[1] = static_cast<uint8_t>(below(3) == 0 ? random() : 0);
        break;
    }
    return frame;
  };

  constexpr int kFrames = 100000;
  int sent = 0, peers = 0, dropped = 0;
  // The peer limit ends the run if peers are dropped very early. Reaching the frame count within
  // it takes an average of 50 frames per peer.
  while (sent < kFrames && peers < 2000) {
    RawPeer peer;
    ++peers;
    ASSERT_TRUE(Join(session, peer, hello)) << "raw peer " << peers << " could not connect";
    // One peer can send 500 packets of 100 frames, which is 50000. A host that dropped nobody
    // would use up the run with two peers and fail the check on dropped peers.
    for (int round = 0; round < 500 && !peer.gone && sent < kFrames; ++round) {
      Bytes packet;
      for (int i = 0; i < 100 && sent < kFrames; ++i, ++sent) {
        const Bytes frame = makeFrame();
        packet.insert(packet.end(), frame.begin(), frame.end());
      }
      peer.Send(packet);
      session.Step();
      peer.Poll();
    }
    // The disconnect may still be on its way when the sending loop ends, so the peer gets up to 50
    // more steps to hear it.
    for (int i = 0; i < 50 && !peer.gone; ++i) {
      session.Step();
      peer.Poll();
    }
    dropped += peer.gone;
    peer.transport->Flush();  // acknowledge the disconnect before the socket closes
  }
  EXPECT_EQ(sent, kFrames);
  EXPECT_GE(dropped, peers - 1)
      << "every raw peer but perhaps the one that sent the last few frames is dropped";
  EXPECT_GT(TestSession::Session(session.Host()).Stats().malformed, 100u);
  ExpectStillServing(session);
}

TEST(NetHostile, FloodingOrPersistentlyMalformedClientsAreDisconnected) {
  struct Case {
    const char* name;
    std::function<Bytes()> packet;
    // Null means that the peer must stay connected. It also makes the peer skip the connection
    // check before it sends.
    const char* reason;
  };
  const Case cases[] = {
      {"three thousand messages at once",
       [] { return Repeated(Framed(14, {0}), 3000); },  // well-formed: ready reports for no level
       "closed: flooding"},
      {"commands cut short",
       [] {
         return Repeated(Framed(5, {0xC9, 0xD7}), 40);
       },
       "closed: too many malformed messages"},
      {"custom messages of a type nobody handles",
       [] {
         return Repeated(Framed(60, {1, 2, 3}), 40);
       },
       "closed: too many malformed messages"},
      {"connection checks after the check",
       [] {
         return Repeated(Framed(10, {1, 0}), 40);
       },
       "closed: too many malformed messages"},
      {"a message before the connection check", [] { return Framed(14, {0}); }, nullptr},
  };
  for (const auto& c : cases) {
    // Each case gets a new session, so malformed counts and log lines of one case cannot satisfy
    // the next.
    TestSessionOptions options;
    options.clients = 1;
    TestSession session(options);
    ASSERT_TRUE(session.EveryoneHasAPlayer());
    RawPeer peer;
    if (c.reason) {
      ASSERT_TRUE(Join(session, peer, GoodFrames(session).front())) << c.name;
    } else {
      // Opens the link without sending a hello, so the host meets the packet on a connection that
      // has not been checked.
      peer.transport = session.RawConnection();
    }
    session.Step(2);
    peer.Send(c.packet());
    for (int i = 0; i < 50 && !peer.gone; ++i) {
      session.Step();
      peer.Poll();
    }
    EXPECT_EQ(peer.gone, c.reason != nullptr) << c.name;  // one stray message is logged, not punished
    EXPECT_TRUE(session.Host().Logs().Contains(c.reason ? c.reason : "a message before the connection check"))
        << c.name;
    ExpectStillServing(session);
  }
}

}  // namespace
