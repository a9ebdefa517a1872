// A host and clients in one process, over local links and over ENet on 127.0.0.1: spawning,
// late joining, commands and calls with their sending rules, object references, level changes,
// player objects, host-only objects, the connection check and custom messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/content/LevelLoader.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetTestComponents.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetWriter.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"

namespace {

using platform::Quaternion;
using platform::SceneObject;
using platform::Vector3;
using platform::World;
using platform::WorldScope;
using platform::net::ConnectionId;
using platform::net::FrameCursor;
using platform::net::FrameView;
using platform::net::NetId;
using platform::net::NetIdentity;
using platform::net::NetMessageType;
using platform::net::NetReader;
using platform::net::NetWriter;
using platform::net::TransportEvent;
using testing_support::NetLink;
using testing_support::NetTestCharacter;
using testing_support::NetTestConnector;
using testing_support::NetTestHealth;
using testing_support::NetTestPlayer;
using testing_support::NetTestProbe;
using testing_support::TestSession;
using testing_support::TestSessionOptions;

// The object must carry a NetIdentity, as the result is used unchecked. The same id names an
// object's copies on all peers, which is how the tests move from one world to another.
NetId IdOf(const SceneObject* object) { return object->Get<NetIdentity>()->GetNetId(); }

// The callback runs between Instantiate and Spawn, so what it changes belongs to the state clients
// receive with the spawn, not to a later update. The returned pointer is the host's object; a
// client's copy has to be found by id.
SceneObject* SpawnOnHost(TestSession& session, const char* templateName,
                         const std::function<void(SceneObject&)>& before = {}) {
  World& host = session.Host();
  WorldScope scope(host);
  SceneObject* object = host.Instantiate(templateName, Vector3(1, 2, 3), Quaternion::Identity());
  if (before) before(*object);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be used
  // in a function that returns a pointer.
  EXPECT_TRUE(TestSession::Session(host).Spawn(*object));
  return object;
}

// Looks at the remote clients and leaves out the host's own. With no clients it is true at once.
bool OnEveryClient(TestSession& session, const std::function<bool(World&)>& condition) {
  for (size_t i = 0; i < session.ClientCount(); ++i)
    if (!condition(session.Client(i))) return false;
  return true;
}

// Returns null while the peer has no player object. Callers use the result unchecked, so they
// first wait until everyone has a player.
template <class T>
T* LocalPlayerPart(World& peer) {
  SceneObject* player = TestSession::LocalPlayer(peer);
  return player ? player->Get<T>() : nullptr;
}

// Builds a frame by hand: length, type, then whatever the callback writes. The length is known
// only afterwards, so a zero holds its place and is patched. It leaves out the four header bytes:
// an 11-byte frame carries length 7. A body above 65535 bytes would not fit the field.
std::vector<uint8_t> Frame(uint16_t type, const std::function<void(NetWriter&)>& body) {
  NetWriter writer;
  writer.WriteUInt16(0);
  writer.WriteUInt16(type);
  body(writer);
  writer.PatchUInt16(0, static_cast<uint16_t>(writer.Size() - 4));
  return {writer.Data().begin(), writer.Data().end()};
}

// Writes a command as it travels, without the sending component's ownership check, so a test can
// show what the host itself refuses. The arguments follow the target with no count or type tags,
// so they must be written exactly as the command reads them.
std::vector<uint8_t> CommandFrame(int32_t messageId, NetId target,
                                  const std::function<void(NetWriter&)>& arguments) {
  return Frame(5, [&](NetWriter& w) {
    w.WritePackedUInt32(static_cast<uint32_t>(messageId));
    w.WriteNetId(target);
    arguments(w);
  });
}

// Every frame of every packet the peer sent since the tap was cleared.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> SentFrames(testing_support::TapTransport& tap) {
  // The bodies are copied, so the result stays usable after the tap is cleared. Packet borders are
  // lost here; tests that care about them count the tap's packets instead.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> frames;
  for (const auto& packet : tap.Sent()) {
    FrameCursor cursor(packet.data);
    FrameView view;
    while (cursor.Next(view))
      frames.emplace_back(view.type, std::vector<uint8_t>(view.body.begin(), view.body.end()));
  }
  return frames;
}

// Each test of this fixture runs once per link kind, so expectations have to hold for immediate
// local delivery as well as for ENet. That is why the tests wait with StepUntil or step several
// frames.
class NetSession : public ::testing::TestWithParam<NetLink> {
 protected:
  // With the default of two clients there are three connections and three players, as the host has
  // a player of its own.
  TestSessionOptions Options(int clients = 2) {
    TestSessionOptions options;
    options.link = GetParam();
    options.clients = clients;
    return options;
  }
};

// The generator gives the two runs readable suffixes in place of index numbers.
INSTANTIATE_TEST_SUITE_P(Links, NetSession, ::testing::Values(NetLink::Local, NetLink::Enet),
                         [](const auto& info) { return info.param == NetLink::Local ? "Local" : "Enet"; });

TEST_P(NetSession, SpawnAndDestroyReachEveryPeerWithTheStateBeforeTheSpawn) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  // HP is set before the spawn, so 42 has to arrive together with the object.
  SceneObject* crate =
      SpawnOnHost(session, "net/crate", [](SceneObject& o) { o.Get<NetTestHealth>()->HP = 42; });
  const NetId id = IdOf(crate);
  ASSERT_TRUE(session.StepUntil([&] {
    return OnEveryClient(session,
                         [&](World& c) { return TestSession::Find<NetTestHealth>(c, id) != nullptr; });
  }));
  for (size_t i = 0; i < session.ClientCount(); ++i) {
    auto* copy = TestSession::Find<NetTestHealth>(session.Client(i), id);
    EXPECT_EQ(copy->HP, 42);
    EXPECT_EQ(copy->UserName.Get(), "crate");  // the template's value
    // Values that come with the spawn are the starting state and not a change, so the HP hook must
    // not have run on the copy.
    EXPECT_TRUE(copy->hpHooks.empty());
    EXPECT_EQ(copy->Object().Transform().Position(), Vector3(1, 2, 3));
    EXPECT_EQ(copy->Object().TemplateName(), "net/crate");
  }

  {
    WorldScope scope(session.Host());
    session.Host().Destroy(*crate);
  }
  // Checked by id and by name, since a copy could leave the network table and still remain in the
  // client's world.
  ASSERT_TRUE(session.StepUntil([&] {
    return OnEveryClient(session,
                         [&](World& c) { return !TestSession::Find(c, id) && !c.FindByName("Crate", true); });
  }));
}

TEST_P(NetSession, LateJoinerReceivesTheCurrentStateOfEverything) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  SceneObject* crate = SpawnOnHost(session, "net/crate");
  NetId doorA, doorB;
  {
    WorldScope scope(host);
    // Changed after the spawn, so the joiner sees 7 only if it is sent the present state and not
    // the one from spawn time.
    crate->Get<NetTestHealth>()->HP = 7;
    SceneObject* a = host.FindByName("Door A");
    a->Get<NetTestHealth>()->HP = 3;
    doorA = IdOf(a);
    // The id is read before Destroy, as the object must not be used afterwards.
    doorB = IdOf(host.FindByName("Door B"));
    host.Destroy(*host.FindByName("Door B"));
  }
  // Lets the earlier clients receive the changes first, so the joiner cannot owe its values to an
  // update that was still waiting.
  session.Step(3);

  const size_t joiner = session.AddClient();
  ASSERT_TRUE(session.StepUntil([&] { return session.EveryoneHasAPlayer(); }));
  World& late = session.Client(joiner);
  auto* crateCopy = TestSession::Find<NetTestHealth>(late, IdOf(crate));
  ASSERT_NE(crateCopy, nullptr);
  EXPECT_EQ(crateCopy->HP, 7);
  EXPECT_TRUE(crateCopy->hpHooks.empty());
  auto* doorCopy = TestSession::Find<NetTestHealth>(late, doorA);
  ASSERT_NE(doorCopy, nullptr);
  EXPECT_EQ(doorCopy->Object().Name(), "Door A");
  EXPECT_TRUE(doorCopy->Object().ActiveInHierarchy());
  EXPECT_EQ(doorCopy->HP, 3);
  // Destroyed on the host before the join: the joiner's copy from the level never comes alive.
  EXPECT_EQ(TestSession::Find(late, doorB), nullptr);
  // The joiner loads the door from its own level file, so it exists there. It is found by name
  // with inactive objects included, but it has no entry under its network id.
  ASSERT_NE(late.FindByName("Door B", true), nullptr);
  EXPECT_FALSE(late.FindByName("Door B", true)->ActiveInHierarchy());
  // Every player, its own the only local one.
  int players = 0, local = 0;
  for (NetTestPlayer* player : late.FindAll<NetTestPlayer>()) {
    ++players;
    local += player->IsLocalPlayer();
  }
  // The host, the two first clients and the joiner make four.
  EXPECT_EQ(players, 4);
  EXPECT_EQ(local, 1);
}

TEST_P(NetSession, CommandsRunOnTheHostOnlyFromTheOwningConnection) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  World& owner = session.Client(0);
  World& other = session.Client(1);
  auto* ownPlayer = LocalPlayerPart<NetTestCharacter>(owner);
  const NetId target = ownPlayer->GetNetId();
  auto* onHost = TestSession::Find<NetTestCharacter>(host, target);

  {
    WorldScope scope(owner);
    ownPlayer->SendCommand(&NetTestCharacter::CmdChangeState, 9);
    EXPECT_TRUE(onHost->states.empty());  // sent, not run
  }
  ASSERT_TRUE(session.StepUntil([&] { return !onHost->states.empty(); }));
  EXPECT_EQ(onHost->states, std::vector<int>{9});
  // The host records which connection a command came from, and for an owned object that has to be
  // the owner.
  EXPECT_EQ(onHost->senders, std::vector<ConnectionId>{onHost->OwnerConnection()});

  // The other client's API refuses before anything goes out ...
  {
    WorldScope scope(other);
    // This client holds a copy of the player too, but does not own it, so the call stops in its
    // own process and is logged there.
    TestSession::Find<NetTestCharacter>(other, target)->SendCommand(&NetTestCharacter::CmdChangeState, 5);
  }
  EXPECT_TRUE(other.Logs().Contains("this client does not own it"));
  // ... and the host refuses the same command written by hand.
  session.Tap(other).SendRaw(0,
                             CommandFrame(878930889, target, [](NetWriter& w) { w.WritePackedUInt32(6); }));
  // The refused attempts carry 5 and 6, different from the accepted 9, so a wrong entry in the
  // list tells which of the two checks let it through.
  session.Step(5);
  EXPECT_EQ(onHost->states, std::vector<int>{9});
  EXPECT_TRUE(host.Logs().Contains("Command CmdChangeState for object " + std::to_string(target.value)));
  EXPECT_TRUE(host.Logs().Contains("does not own it"));
  EXPECT_TRUE(TestSession::Session(other).IsClientConnected());  // refused, not disconnected
}

TEST_P(NetSession, TheHostsOwnCommandRunsAtOnceWithoutAFrame) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  auto* player = LocalPlayerPart<NetTestCharacter>(host);
  // Drops the packets of the joining phase, so the loop at the end judges only what is sent from
  // here on.
  session.Tap(host).ClearSent();
  {
    WorldScope scope(host);
    player->SendCommand(&NetTestCharacter::CmdChangeState, 4);
  }
  // Checked before any step: the host's own command runs inside SendCommand and reports the local
  // connection as its sender.
  EXPECT_EQ(player->states, std::vector<int>{4});
  EXPECT_EQ(player->senders, std::vector<ConnectionId>{platform::net::kLocalConnection});
  session.Step();
  for (const auto& [type, body] : SentFrames(session.Tap(host)))
    EXPECT_NE(type, static_cast<uint16_t>(NetMessageType::Command));
}

TEST_P(NetSession, RemoteCallsRunOnceOnEveryClientTheHostsOwnIncluded) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  auto* player = LocalPlayerPart<NetTestHealth>(session.Client(0));
  const NetId id = player->GetNetId();
  {
    WorldScope scope(session.Client(0));
    // Sent with an empty text, so the recorded lines end in a space after the second number.
    player->SendCommand(&NetTestHealth::CmdOnDead, -1, 5, std::string());  // the host relays it as RpcODead
  }
  auto* onHost = TestSession::Find<NetTestHealth>(host, id);
  ASSERT_TRUE(session.StepUntil([&] { return !onHost->events.empty(); }));
  // The relay was queued for the host's own client, not run inside the command.
  EXPECT_EQ(onHost->events, std::vector<std::string>{"CmdOnDead -1 5 "});
  session.Step(5);
  for (World* peer : session.Peers()) {
    auto* copy = TestSession::Find<NetTestHealth>(*peer, id);
    // Counts matching lines instead of comparing the whole list, because the host's copy also
    // holds the line of the command itself.
    const auto rpcs = std::count(copy->events.begin(), copy->events.end(), "RpcODead -1 5 ");
    EXPECT_EQ(rpcs, 1) << peer->Options().logPrefix;
  }
}

// A client answers a remote call at once; the host's own client must have run that call before the
// host handles the answer, as every other client has.
TEST_P(NetSession, TheHostsOwnClientRunsACallBeforeTheHostHearsAnAnswerToIt) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& client = session.Client(0);
  auto* player = LocalPlayerPart<NetTestHealth>(client);
  // The client answers from within the call handler, the earliest moment possible, which gives the
  // host the least time to run its own queued copy of the call.
  player->onRemoteCall = [player] { player->SendCommand(&NetTestHealth::CmdOnDead, 5, 6, std::string("b")); };
  {
    WorldScope scope(client);
    player->SendCommand(&NetTestHealth::CmdOnDead, 1, 2, std::string("a"));
  }
  auto* onHost = TestSession::Find<NetTestHealth>(session.Host(), player->GetNetId());
  // Four entries are two commands and their two relays. The order is what matters: if the answer
  // overtook the host's own copy of the call, the second command would stand before the first
  // relay.
  ASSERT_TRUE(session.StepUntil([&] { return onHost->events.size() == 4; }));
  EXPECT_EQ(onHost->events, (std::vector<std::string>{"CmdOnDead 1 2 a", "RpcODead 1 2 a", "CmdOnDead 5 6 b",
                                                      "RpcODead 5 6 b"}));
}

TEST_P(NetSession, TargetedCallsReachOnlyTheirConnection) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  const NetId second = LocalPlayerPart<NetTestCharacter>(session.Client(1))->GetNetId();
  auto* onHost = TestSession::Find<NetTestCharacter>(host, second);
  {
    WorldScope scope(host);
    // The connection argument picks the receiver, not the object's owner. Both calls go through
    // client 1's player, yet the second must run on the host alone.
    onHost->SendTargetedCall(onHost->OwnerConnection(), &NetTestCharacter::TargetGetData,
                             std::string("for you"));
    onHost->SendTargetedCall(platform::net::kLocalConnection, &NetTestCharacter::TargetGetData,
                             std::string("host"));
  }
  session.Step(5);
  EXPECT_EQ(TestSession::Find<NetTestCharacter>(session.Client(1), second)->received,
            std::vector<std::string>{"TargetGetData for you"});
  // Client 0 also has a copy of this player, so a call sent to everybody would show up here.
  EXPECT_TRUE(TestSession::Find<NetTestCharacter>(session.Client(0), second)->received.empty());
  EXPECT_EQ(onHost->received, std::vector<std::string>{"TargetGetData host"});
}

TEST_P(NetSession, CommandFrameHasTheExactLayout) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& client = session.Client(0);
  auto* player = LocalPlayerPart<NetTestCharacter>(client);
  const NetId id = player->GetNetId();
  // Packed numbers below 128 take one byte. A larger id would lengthen the frame and change both
  // the length field and the expected bytes.
  ASSERT_LT(id.value, 128u);
  session.Tap(client).ClearSent();
  {
    WorldScope scope(client);
    player->SendCommand(&NetTestCharacter::CmdChangeState, 3);
  }
  session.Step();
  ASSERT_EQ(session.Tap(client).Sent().size(), 1u);
  // The length 7 is five bytes of message id, one of net id and one of state. A packed number
  // holds seven bits per byte, lowest first, with the top bit set while more follow: 0xC9 gives
  // 73, 0xD7 gives 87 times 128, and so on up to 878930889.
  const std::vector<uint8_t> expected = {
      0x07,
      0x00,  // length of what follows the header
      0x05,
      0x00,  // command
      0xC9,
      0xD7,
      0x8D,
      0xA3,
      0x03,  // 878930889, packed
      static_cast<uint8_t>(id.value),
      0x03,  // state
  };
  EXPECT_EQ(session.Tap(client).Sent()[0].data, expected);
}

// Compares updates byte for byte. Each class level that has values writes the whole object's
// change mask, followed by its own changed values in order, so the same mask appears once per
// level even where that level has nothing to add.
TEST_P(NetSession, UpdateBlocksCarryOneMaskPerClassLevel) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  const NetId playerId = LocalPlayerPart<NetTestPlayer>(session.Client(0))->GetNetId();
  SceneObject* zombie = SpawnOnHost(session, "net/zombie");
  session.Step(3);
  const NetId zombieId = IdOf(zombie);
  // Both ids are written as a single byte below, which holds only under 128.
  ASSERT_LT(std::max(playerId.value, zombieId.value), 128u);

  // Floats in little-endian order: 1.0 is 0x3F800000 and so starts with two zero bytes.
  const std::vector<uint8_t> one = {0x00, 0x00, 0x80, 0x3F}, two = {0x00, 0x00, 0x00, 0x40},
                             three = {0x00, 0x00, 0x40, 0x40}, half = {0x00, 0x00, 0x00, 0x3F};
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    NetId target;
    std::function<void(NetTestPlayer*, NetTestCharacter*)> change;
    std::vector<uint8_t> blocks;  // after the net id and the component index 0
  };
  // The masks are packed numbers: 0x80 0x02 is 2 times 128, or 256, which is bit 8 for the
  // position. In the same way 0x80 0x08 is 1024, bit 10, and 0x80 0x04 is 512, bit 9. The player
  // has three levels with values and the zombie two, hence three masks and two.
  const Case cases[] = {
      {"position of a player: masks of the damage and player levels carry no values", playerId,
       [](NetTestPlayer* p, NetTestCharacter*) { p->positionSync = Vector3(1, 2, 3); },
       join({{0x80, 0x02}, {0x80, 0x02}, one, two, three, {0x80, 0x02}})},
      {"bit 4 only: the name in the damage level", playerId,
       [](NetTestPlayer* p, NetTestCharacter*) { p->UserName = "ab"; },
       join({{0x10, 0x02, 'a', 'b'}, {0x10}, {0x10}})},
      {"bit 10 only: the camera in the player level", playerId,
       [](NetTestPlayer* p, NetTestCharacter*) { p->CameraRotation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f); },
       join({{0x80, 0x08}, {0x80, 0x08}, {0x80, 0x08}, half, half, half, half})},
      {"two levels' values in one update", playerId,
       [](NetTestPlayer* p, NetTestCharacter*) {
         // The expected mask 0x82 0x01 is 130, bits 1 and 7. If assigning an equal value marked
         // the field as changed, a further bit would appear and the comparison would fail.
         p->LastHitByID = -1 + 0;  // unchanged: not dirty
         p->Team = 2;
         p->MovementIndex = 1;
       },
       join({{0x82, 0x01}, {0x02}, {0x82, 0x01}, {0x01}, {0x82, 0x01}})},
      {"a level without values of its own writes no mask", zombieId,
       [](NetTestPlayer*, NetTestCharacter* z) { z->rotationYSync = 1; },
       join({{0x80, 0x04}, {0x80, 0x04}, one})},
  };
  for (const auto& c : cases) {
    session.Tap(host).ClearSent();
    {
      WorldScope scope(host);
      c.change(TestSession::Find<NetTestPlayer>(host, playerId),
               TestSession::Find<NetTestCharacter>(host, zombieId));
    }
    // Steps the host alone, so the tap holds the output of exactly one host frame.
    host.Step(0.02f);
    // Length to be filled in, type 0x12 for an update, the object's id and component index 0.
    std::vector<uint8_t> expected = {0, 0, 0x12, 0x00, static_cast<uint8_t>(c.target.value), 0x00};
    expected.insert(expected.end(), c.blocks.begin(), c.blocks.end());
    // In the position case the blocks take 18 bytes and the id and index two, so the length is 20.
    // The cases are all short enough for the high byte to stay zero.
    expected[0] = static_cast<uint8_t>(expected.size() - 4);
    ASSERT_EQ(session.Tap(host).Sent().size(), 1u) << c.name;
    EXPECT_EQ(session.Tap(host).Sent()[0].data, expected) << c.name;
    // Lets the client take in this update before the next case changes something else.
    session.Step(2);
  }
  // And the client applied them.
  auto* copy = TestSession::Find<NetTestPlayer>(session.Client(0), playerId);
  // Read after the last case: updates carry only what changed, so the values of earlier cases must
  // have survived the later ones.
  EXPECT_EQ(copy->positionSync.Get(), Vector3(1, 2, 3));
  EXPECT_EQ(copy->UserName.Get(), "ab");
  EXPECT_EQ(copy->Team, 2);
  EXPECT_EQ(copy->CameraRotation->w, 0.5f);
  EXPECT_EQ(TestSession::Find<NetTestCharacter>(session.Client(0), zombieId)->rotationYSync, 1.0f);
}

TEST_P(NetSession, ObjectReferencesResolveToEachPeersOwnCopy) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  World& client = session.Client(0);
  // The connector refers to an object spawned after it, so a late joiner meets the reference first.
  SceneObject* connector = SpawnOnHost(session, "net/connector");
  SceneObject* crate = SpawnOnHost(session, "net/crate");
  {
    WorldScope scope(host);
    // Assigned after both spawns, so the connected client gets the reference as a change, while
    // the later joiner gets it as part of the connector's starting state.
    connector->Get<NetTestConnector>()->PlayingCharacter = crate;
  }
  ASSERT_TRUE(session.StepUntil([&] {
    auto* copy = TestSession::Find<NetTestConnector>(client, IdOf(connector));
    // The copy can exist before its reference does, so both are awaited.
    return copy && copy->PlayingCharacter->Get();
  }));
  // Compared by address: the reference has to lead to the client's own crate, not merely to some
  // object of that kind.
  EXPECT_EQ(TestSession::Find<NetTestConnector>(client, IdOf(connector))->PlayingCharacter->Get(),
            &TestSession::Find(client, IdOf(crate))->Object());

  const size_t joiner = session.AddClient();
  ASSERT_TRUE(session.StepUntil([&] { return session.EveryoneHasAPlayer(); }));
  World& late = session.Client(joiner);
  auto* lateConnector = TestSession::Find<NetTestConnector>(late, IdOf(connector));
  ASSERT_NE(lateConnector, nullptr);
  EXPECT_EQ(lateConnector->startPeerCalls, 1);
  // Recorded by the start hook itself. The reference must already resolve at that point, although
  // the crate was spawned after the connector, so start hooks have to wait until the joiner has
  // all the objects.
  EXPECT_EQ(lateConnector->characterAtStart, &TestSession::Find(late, IdOf(crate))->Object());

  // A reference argument of a command arrives as the host's own object.
  auto* player = LocalPlayerPart<NetTestCharacter>(client);
  {
    WorldScope scope(client);
    player->SendCommand(&NetTestCharacter::CmdPointAt,
                        platform::Ref<SceneObject>(&TestSession::Find(client, IdOf(crate))->Object()));
  }
  auto* onHost = TestSession::Find<NetTestCharacter>(host, player->GetNetId());
  ASSERT_TRUE(session.StepUntil([&] { return onHost->pointedCalls == 1; }));
  // The client passed its own copy of the crate, and the host must receive its original. The two
  // pointers differ, so comparing with the host's one proves the translation.
  EXPECT_EQ(onHost->pointedAt.Get(), crate);
}

TEST_P(NetSession, LevelChangeReloadsEveryPeerAndReadiesThemAgain) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  {
    WorldScope scope(host);
    TestSession::Controller(host).ChangeLevel("net_second");
  }
  // The level is checked along with the players, because right after the request everyone still
  // has the player from the old level and the wait would end too early.
  ASSERT_TRUE(session.StepUntil([&] {
    for (World* peer : session.Peers())
      if (peer->Levels().ActiveLevel() != "net_second") return false;
    return session.EveryoneHasAPlayer();
  }));
  // Looked up after the change, as objects of the previous level no longer exist. The gate belongs
  // to the new level and is not spawned by the test.
  SceneObject* gate = host.FindByName("Gate");
  const NetId gateId = IdOf(gate);
  {
    WorldScope scope(host);
    // Changed after the load, to show that the clients' level objects are linked to the host's
    // again and receive updates.
    gate->Get<NetTestHealth>()->HP = 5;
  }
  ASSERT_TRUE(session.StepUntil([&] {
    return OnEveryClient(session, [&](World& c) {
      auto* copy = TestSession::Find<NetTestHealth>(c, gateId);
      return copy && copy->HP == 5;
    });
  }));
  for (size_t i = 0; i < session.ClientCount(); ++i) {
    World& client = session.Client(i);
    // The id must lead to the gate that came with the client's own level. A second gate, spawned
    // beside it, would break this.
    EXPECT_EQ(&TestSession::Find(client, gateId)->Object(), client.FindByName("Gate"));
    EXPECT_EQ(client.FindByName("Door A", true), nullptr);
    EXPECT_TRUE(TestSession::Controller(client).ClientLevelLoaded());
    EXPECT_EQ(client.FindAll<NetTestPlayer>().size(), 3u);  // one per connection, made anew
  }
}

TEST_P(NetSession, EachConnectionGetsAPlayerAndTheHostCanReplaceIt) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  auto& hostSession = TestSession::Session(host);
  ASSERT_EQ(hostSession.Connections().size(), 3u);
  // The host's own connection is in this list too, so it gets the same kind of player as a remote
  // client.
  for (ConnectionId connection : hostSession.Connections()) {
    SceneObject* player = hostSession.PlayerObject(connection);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->TemplateName(), "net/player");
    EXPECT_EQ(player->Get<NetIdentity>()->OwnerConnection(), connection);
  }

  // Start hooks, in order, with the roles each saw: own player and another's, on host and client.
  const NetId hostPlayer = IdOf(TestSession::LocalPlayer(host));
  const NetId clientPlayer = IdOf(TestSession::LocalPlayer(session.Client(0)));
  struct Case {
    World* peer;
    NetId player;
    std::vector<std::string> calls;
  };
  // Create runs before any role is known, so its brackets are empty. On the host StartHost comes
  // before StartPeer, and StartLocalPlayer comes last and only on the peer whose player it is.
  const Case cases[] = {
      {&host, hostPlayer, {"Create[]", "StartHost[HCOL]", "StartPeer[HCOL]", "StartLocalPlayer[HCOL]"}},
      {&host, clientPlayer, {"Create[]", "StartHost[HC]", "StartPeer[HC]"}},
      {&session.Client(0), clientPlayer, {"Create[]", "StartPeer[COL]", "StartLocalPlayer[COL]"}},
      {&session.Client(0), hostPlayer, {"Create[]", "StartPeer[C]"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TestSession::Find<NetTestProbe>(*c.peer, c.player)->calls, c.calls)
        << c.peer->Options().logPrefix << " player " << c.player.value;

  // Replace client 1's player with a fresh object.
  World& client = session.Client(1);
  // The client's object is used again after the hand-over, which works because replacing a player
  // leaves the old object in the world and only takes its ownership away.
  SceneObject* old = TestSession::LocalPlayer(client);
  const NetId oldId = IdOf(old);
  const ConnectionId connection = TestSession::Find(host, oldId)->OwnerConnection();
  SceneObject* replacement;
  {
    WorldScope scope(host);
    // Instantiated but not spawned: ReplacePlayerForConnection itself puts the new object on the
    // network and makes the connection its owner.
    replacement = host.Instantiate("net/player", Vector3(), Quaternion::Identity());
    ASSERT_TRUE(hostSession.ReplacePlayerForConnection(connection, *replacement));
  }
  ASSERT_TRUE(session.StepUntil([&] {
    SceneObject* local = TestSession::LocalPlayer(client);
    return local && IdOf(local) == IdOf(replacement);
  }));
  EXPECT_EQ(TestSession::Find<NetTestProbe>(client, IdOf(replacement))->calls.back(),
            "StartLocalPlayer[COL]");
  // The old object loses its roles on the client as well as its owner on the host. Without the
  // first, the client could go on sending commands for it.
  EXPECT_FALSE(old->Get<NetTestPlayer>()->IsLocalPlayer());
  EXPECT_FALSE(old->Get<NetTestPlayer>()->IsOwner());
  EXPECT_EQ(TestSession::Find(host, oldId)->OwnerConnection(), platform::net::kNoConnection);
  EXPECT_EQ(hostSession.PlayerObject(connection), replacement);
  // The other client receives the new object too, but must not take it for its own player.
  EXPECT_FALSE(TestSession::Find<NetTestPlayer>(session.Client(0), IdOf(replacement))->IsLocalPlayer());

  // A client that dropped its player object itself hears the hand-over quietly.
  World& first = session.Client(0);
  // The id and connection are read first, since the client's copy is destroyed next.
  const NetId droppedId = IdOf(TestSession::LocalPlayer(first));
  const ConnectionId firstConnection = TestSession::Find(host, droppedId)->OwnerConnection();
  {
    WorldScope scope(first);
    // Destroys the client's copy alone. The host still has the object, so the hand-over that
    // follows concerns an id this client can no longer find.
    first.Destroy(*TestSession::LocalPlayer(first));
  }
  session.Step(1);
  SceneObject* next;
  {
    WorldScope scope(host);
    next = host.Instantiate("net/player", Vector3(), Quaternion::Identity());
    ASSERT_TRUE(hostSession.ReplacePlayerForConnection(firstConnection, *next));
  }
  ASSERT_TRUE(session.StepUntil([&] {
    SceneObject* local = TestSession::LocalPlayer(first);
    // Compares ids, because the new player is a different object in each world.
    return local && IdOf(local) == IdOf(next);
  }));
  EXPECT_FALSE(first.Logs().Contains("unknown object")) << "object " << droppedId.value;
}

TEST_P(NetSession, HostOnlyObjectsNeverReachClients) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  // Cleared before the spawn, so the final loop sees whatever was sent about the object from its
  // first moment.
  session.Tap(host).ClearSent();
  SceneObject* secret = SpawnOnHost(session, "net/secret");
  const NetId id = IdOf(secret);
  auto* health = secret->Get<NetTestHealth>();
  EXPECT_TRUE(health->IsHost());
  // The host's own client counts as a client here too, so the object has no client role even on
  // the host.
  EXPECT_FALSE(health->IsClient());
  {
    WorldScope scope(host);
    // A changed value and a remote call are the two things that would normally cause traffic after
    // a spawn.
    health->HP = 1;
    health->SendRemoteCall(&NetTestHealth::RpcODead, 1, 2, std::string("x"));
  }
  session.Step(5);
  // The vault comes with the level, while the secret is spawned by the test, so both ways of
  // getting a host-only object are covered.
  const NetId vault = IdOf(host.FindByName("Vault"));
  for (size_t i = 0; i < session.ClientCount(); ++i) {
    World& client = session.Client(i);
    EXPECT_EQ(TestSession::Find(client, id), nullptr);
    EXPECT_EQ(client.FindByName("Secret", true), nullptr);
    EXPECT_EQ(client.FindByName("Vault", true), nullptr);  // removed when the level loaded
  }
  // The call is not run on the host either, because its own client has no part in this object.
  EXPECT_TRUE(health->events.empty());
  // Nothing the host sent names them.
  for (const auto& [type, body] : SentFrames(session.Tap(host))) {
    // Keeps spawns, updates and remote calls, whose bodies name an object at or near the start.
    if (type != 16 && type != 18 && type != 2) continue;
    NetReader reader(body);
    NetId named;
    // A call has its message id in front of the net id. It must be read past first, or its bytes
    // would be taken for the object.
    if (type == 2) {
      uint32_t messageId;
      reader.ReadPackedUInt32(messageId);
    }
    reader.ReadNetId(named);
    EXPECT_NE(named, id);
    EXPECT_NE(named, vault);
  }
}

TEST_P(NetSession, CustomMessagesTravelByTypeBothWays) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  struct Chat {
    std::string sender, text;
    uint32_t group;
    bool passed;
  };
  // Reads the fields in the order in which they are written below. The chain stops at the first
  // failed read, and leftover bytes also count as failure.
  auto read = [](NetReader& r, Chat& chat) {
    return r.ReadText(chat.sender) && r.ReadText(chat.text) && r.ReadPackedUInt32(chat.group) &&
           r.ReadBool(chat.passed) && r.AtEnd();
  };
  auto write = [](const Chat& chat) {
    NetWriter w;
    w.WriteText(chat.sender);
    w.WriteText(chat.text);
    w.WritePackedUInt32(chat.group);
    w.WriteBool(chat.passed);
    return w;
  };
  std::vector<ConnectionId> hostHeard;
  auto& hostSession = TestSession::Session(host);
  hostSession.SetHostHandler(platform::net::kChatMessageType, [&](ConnectionId from, NetReader& r) {
    Chat chat;
    // The flag tells the directions apart: a client sends it false and the host passes the text on
    // with it true. A message already marked is ignored.
    if (!read(r, chat) || chat.passed) return;
    hostHeard.push_back(from);
    chat.passed = true;
    hostSession.SendToAll(platform::net::kChatMessageType, write(chat));
  });
  // Sized before the handlers are set, as they write into it by index. The index is captured by
  // value, since the loop variable is gone when a handler runs.
  std::vector<std::vector<std::string>> heard(session.Peers().size());
  for (size_t i = 0; i < session.Peers().size(); ++i)
    TestSession::Session(*session.Peers()[i])
        .SetClientHandler(platform::net::kChatMessageType, [&, i](NetReader& r) {
          Chat chat;
          if (read(r, chat) && chat.passed) heard[i].push_back(chat.sender + ":" + chat.text);
        });

  {
    WorldScope scope(session.Client(0));
    TestSession::Session(session.Client(0))
        .SendToHost(platform::net::kChatMessageType, write({"ann", "hi", 3, false}));
  }
  {
    WorldScope scope(host);
    // The host's own client uses the same call as a remote one, and its message reaches the same
    // handler under the local connection.
    hostSession.SendToHost(platform::net::kChatMessageType, write({"host", "", 0, false}));
  }
  session.Step(6);
  // The test does not fix which of the two messages arrives first. Sorting puts the host's own
  // connection in front, which relies on its number being lower than a remote client's.
  std::sort(hostHeard.begin(), hostHeard.end());
  ASSERT_EQ(hostHeard.size(), 2u);
  EXPECT_EQ(hostHeard[0], platform::net::kLocalConnection);
  EXPECT_NE(hostHeard[1], platform::net::kLocalConnection);
  // Both senders also hear their own line, since SendToAll leaves nobody out.
  for (auto& lines : heard) {
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"ann:hi", "host:"}));
  }
}

TEST_P(NetSession, MessagesOfOneFrameShareOnePacketPerConnection) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  auto* player = TestSession::Find<NetTestCharacter>(host, IdOf(TestSession::LocalPlayer(session.Client(0))));
  session.Tap(host).ClearSent();
  {
    WorldScope scope(host);
    // Three calls and one changed value are queued within a single host frame.
    for (uint8_t i = 0; i < 3; ++i) player->SendRemoteCall(&NetTestCharacter::RpcAttackAnimation, i);
    player->HP = 1;
  }
  // Steps the host alone, so that what the tap shows is one frame's worth of sending.
  host.Step(0.02f);
  ASSERT_EQ(session.Tap(host).Sent().size(), 1u);
  EXPECT_EQ(SentFrames(session.Tap(host)).size(), 4u);  // three calls, then the update
  session.Step(3);
  // The calls must run in the order in which they were made.
  EXPECT_EQ(
      TestSession::Find<NetTestCharacter>(session.Client(0), player->GetNetId())->received,
      (std::vector<std::string>{"RpcAttackAnimation 0", "RpcAttackAnimation 1", "RpcAttackAnimation 2"}));
}

TEST_P(NetSession, DepartingClientsObjectsGoAndTheClientReturnsToTheOfflineLevel) {
  TestSession session(Options());
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& leaving = session.Client(1);
  // The id is taken before the client stops, as its player is gone afterwards.
  const NetId player = IdOf(TestSession::LocalPlayer(leaving));
  {
    WorldScope scope(leaving);
    TestSession::Controller(leaving).Stop();
  }
  // Both the host and the remaining client have to lose the object, so the removal must be passed
  // on.
  ASSERT_TRUE(session.StepUntil([&] {
    return !TestSession::Find(session.Host(), player) && !TestSession::Find(session.Client(0), player);
  }));
  EXPECT_EQ(leaving.Levels().ActiveLevel(), "net_lobby");
  // The host's own connection and client 0 are left.
  EXPECT_EQ(TestSession::Session(session.Host()).Connections().size(), 2u);

  // A time-out is reported like any loss of the host.
  World& stranded = session.Client(0);
  // The event is put into the client's transport by hand, which avoids waiting for a real
  // time-out. Its reason has to come back in the log line.
  TransportEvent timeout;
  timeout.type = TransportEvent::Type::Disconnected;
  timeout.reason = "timeout";
  session.Tap(stranded).Inject(timeout);
  session.Step(2);
  EXPECT_TRUE(stranded.Logs().Contains("Disconnected from the host: timeout"));
  EXPECT_FALSE(TestSession::Session(stranded).IsActive());
  EXPECT_EQ(stranded.Levels().ActiveLevel(), "net_lobby");
}

TEST_P(NetSession, AFullHostRefusesTheNextClient) {
  TestSessionOptions options = Options(1);
  options.maxConnections = 2;  // the host's own player and one more
  TestSession session(options);
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  // Both places are taken by now. The wait is for the session to end, because this client will
  // never have a player.
  const size_t extra = session.AddClient();
  World& refused = session.Client(extra);
  ASSERT_TRUE(session.StepUntil([&] { return !TestSession::Session(refused).IsActive(); }));
  EXPECT_TRUE(refused.Logs().Contains("Connection refused by the host: the game is full"));
  EXPECT_EQ(refused.Levels().ActiveLevel(), "net_lobby");
  EXPECT_EQ(TestSession::Session(session.Host()).Connections().size(), 2u);
}

// The connection check: a client whose networked components differ from the host's is refused.
TEST_P(NetSession, ScriptCheckMismatchIsRefusedWithAClearLine) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  // The real client's check, as it went out, with one fingerprint changed.
  const auto& first = session.Tap(session.Client(0)).Sent().front().data;
  FrameCursor cursor(first);
  FrameView hello;
  ASSERT_TRUE(cursor.Next(hello));
  ASSERT_EQ(hello.type, static_cast<uint16_t>(NetMessageType::Hello));
  NetReader reader(hello.body);
  uint32_t version = 0, count = 0;
  ASSERT_TRUE(reader.ReadPackedUInt32(version) && reader.ReadPackedUInt32(count));
  // Frame runs the callback at once, so the reader and the new writer move through the entries
  // together. The count is one higher to cover the made-up entry appended after the loop; with the
  // old count, that entry would be left over as trailing bytes.
  const auto changed = Frame(hello.type, [&](NetWriter& w) {
    w.WritePackedUInt32(version);
    w.WritePackedUInt32(count + 1);
    for (uint32_t i = 0; i < count; ++i) {
      std::string name;
      uint32_t digest = 0, channel = 0;
      ASSERT_TRUE(reader.ReadText(name) && reader.ReadPackedUInt32(digest) &&
                  reader.ReadPackedUInt32(channel));
      w.WriteText(name);
      // Changes the fingerprint of one known component and leaves the rest, so the host's log has
      // to name exactly that one as different.
      w.WritePackedUInt32(name == "NetTestHealth" ? digest + 1 : digest);
      w.WritePackedUInt32(channel);
    }
    w.WriteText("NetTestBogus");
    w.WritePackedUInt32(0);
    w.WritePackedUInt32(0);
  });

  // Polled by hand, since no session runs behind this link and the refusal has to be read from the
  // raw frames.
  auto raw = session.RawConnection();
  std::vector<TransportEvent> events;
  bool connected = false, refused = false, dropped = false;
  std::string reason;
  // The loop ends with the disconnect or after 300 rounds, in which case the dropped flag stays
  // false and the test fails.
  for (int i = 0; i < 300 && !dropped; ++i) {
    raw->Poll(events);
    for (auto& event : events) {
      if (event.type == TransportEvent::Type::Connected) {
        connected = true;
        raw->Send(0, platform::net::TransportChannel::ReliableOrdered, changed);
        raw->Flush();
      } else if (event.type == TransportEvent::Type::Received) {
        // The refusal must be delivered before the link closes, or the other side would see a bare
        // disconnect without a reason.
        FrameCursor frames(event.data);
        FrameView view;
        while (frames.Next(view))
          if (view.type == static_cast<uint16_t>(NetMessageType::Refuse)) {
            NetReader body(view.body);
            refused = body.ReadText(reason);
          }
      } else {
        dropped = true;
      }
    }
    // The list is reused between polls, so it is emptied to keep old events from being handled
    // twice.
    events.clear();
    session.Step();
  }
  EXPECT_TRUE(connected);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(dropped);
  EXPECT_NE(reason.find("script check failed"), std::string::npos);
  EXPECT_TRUE(session.Host().Logs().Contains("Script check failed for connection"));
  EXPECT_TRUE(session.Host().Logs().Contains("NetTestHealth differs"));
  EXPECT_TRUE(session.Host().Logs().Contains("NetTestBogus is unknown to the host"));
  // Refusing the newcomer must not disturb a client that has already been accepted.
  EXPECT_TRUE(TestSession::Session(session.Client(0)).IsClientConnected());
}

TEST_P(NetSession, MisaddressedMessagesAreDroppedAndLogged) {
  TestSession session(Options(1));
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  World& client = session.Client(0);
  const NetId own = IdOf(TestSession::LocalPlayer(client));
  // The command id is a real one and the target is not, so the log line must blame the object.
  session.Tap(client).SendRaw(
      0, CommandFrame(878930889, NetId{999}, [](NetWriter& w) { w.WritePackedUInt32(1); }));
  session.Step(2);
  EXPECT_TRUE(host.Logs().Contains("for unknown object 999"));
  // A second report within the same second is held back; a second later it comes through.
  session.Tap(client).SendRaw(0, CommandFrame(12345, own, [](NetWriter&) {}));
  // Sixty steps carry the session past the one-second limit. The first 12345 was held back after
  // the report about object 999, so the second is logged with "1 more".
  session.Step(60);
  session.Tap(client).SendRaw(0, CommandFrame(12345, own, [](NetWriter&) {}));
  session.Step(2);
  EXPECT_TRUE(host.Logs().Contains("Command 12345 from connection"));
  EXPECT_TRUE(host.Logs().Contains("1 more since the last report"));
  // These messages are well-formed frames with a wrong address, and three of them do not cost the
  // client its connection.
  EXPECT_TRUE(TestSession::Session(client).IsClientConnected());

  // Misuse on the sending side is an error where it happens.
  {
    WorldScope scope(client);
    // The client owns this object, which permits commands but not remote calls: those may come
    // from the host only.
    LocalPlayerPart<NetTestHealth>(client)->SendRemoteCall(&NetTestHealth::RpcODead, 1, 1, std::string());
  }
  EXPECT_TRUE(client.Logs().Contains("Remote call RpcODead asked for on a peer that is not the host"));
  {
    WorldScope scope(host);
    // Instantiated and deliberately never spawned, so the call has no network object to travel
    // with and is reported.
    SceneObject* loose = host.Instantiate("net/crate", Vector3(), Quaternion::Identity());
    loose->Get<NetTestHealth>()->SendRemoteCall(&NetTestHealth::RpcODead, 1, 1, std::string());
  }
  EXPECT_TRUE(host.Logs().Contains("which is not on the network"));
}

}  // namespace
