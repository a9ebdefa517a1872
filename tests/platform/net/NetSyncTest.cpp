// Synchronised values: when hooks run, what is stored, and what is marked dirty.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/net/NetIdentity.h"
#include "platform/net/NetTestComponents.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"
#include "support/TestWorld.h"

namespace {

using platform::Quaternion;
using platform::SceneObject;
using platform::Vector3;
using platform::World;
using platform::WorldScope;
using testing_support::NetTestHealth;
using testing_support::TestSession;

// One row of the hook table. The act callback gets the host's crate component and the first
// client's copy of it; the recorded hook calls and final HP on both sides are then compared with
// the lists and numbers here.
struct HookCase {
  const char* name;
  std::function<void(NetTestHealth& onHost, NetTestHealth& onClient)> act;
  std::vector<std::pair<int, int>> hostHooks;  // value passed, value stored when called
  std::vector<std::pair<int, int>> clientHooks;
  int hostHP;
  int clientHP;
};

// Reduces a component's hook log to plain pairs in call order, so one EXPECT_EQ checks the number
// of calls, their order and what was stored at each.
std::vector<std::pair<int, int>> Calls(const NetTestHealth& health) {
  std::vector<std::pair<int, int>> calls;
  for (const auto& call : health.hpHooks) calls.emplace_back(call.value, call.storedBefore);
  return calls;
}

// The crate template starts with HP 50; HP has a hook, Team has none.
TEST(NetSync, HooksRunInsteadOfStoringOnClientsAndBeforeStoringOnTheHost) {
  const HookCase cases[] = {
      {"an update on a client goes to the hook, which stores it",
       [](NetTestHealth& h, NetTestHealth&) { h.HP = 30; },
       {{30, 50}},
       {{30, 50}},
       30,
       30},
      {"a client hook that does not store leaves the old value",
       [](NetTestHealth& h, NetTestHealth& c) {
         // Set on the client's copy only, so the host still ends at 31. The client keeps 50
         // because an arriving hooked value is handed to the hook and not stored around it.
         c.storeInHook = false;
         h.HP = 31;
       },
       {{31, 50}},
       {{31, 50}},
       31,
       50},
      {"the host stores after its hook even when the hook does not",
       [](NetTestHealth& h, NetTestHealth&) {
         // The flag belongs to this one component: the client's hook still stores, which is why
         // both sides end at 32.
         h.storeInHook = false;
         h.HP = 32;
       },
       {{32, 50}},
       {{32, 50}},
       32,
       32},
      {"an unhooked value is stored on arrival",
       [](NetTestHealth& h, NetTestHealth&) { h.Team = 2; },
       {},
       {},
       50,
       50},
      {"assigning the current value does nothing",
       [](NetTestHealth& h, NetTestHealth&) { h.HP = 50; },
       {},
       {},
       50,
       50},
      {"a client's own assignment stays local and calls no hook",
       [](NetTestHealth&, NetTestHealth& c) { c.HP = 10; },
       {},
       {},
       50,
       10},
      {"two changes in one frame: the hook sees each on the host, the last on the client",
       [](NetTestHealth& h, NetTestHealth&) {
         // No step runs between the two assignments. The host's second call therefore finds 40
         // already stored, while the client gets a single update, 41, and still holds 50 when its
         // hook is called.
         h.HP = 40;
         h.HP = 41;
       },
       {{40, 50}, {41, 40}},
       {{41, 50}},
       41,
       41},
  };
  for (const auto& c : cases) {
    // A fresh session for each row keeps HP at 50 and the storeInHook flags untouched by earlier
    // rows.
    TestSession session;  // host and two clients over local links
    ASSERT_TRUE(session.EveryoneHasAPlayer()) << c.name;
    World& host = session.Host();
    SceneObject* crate;
    {
      WorldScope scope(host);
      crate = host.Instantiate("net/crate", Vector3(), Quaternion::Identity());
      ASSERT_TRUE(TestSession::Session(host).Spawn(*crate));
    }
    const auto id = crate->Get<platform::net::NetIdentity>()->GetNetId();
    // The client's copy appears only after some steps. Asserting here also guarantees that the
    // lookup below finds a component before act uses it.
    ASSERT_TRUE(session.StepUntil([&] { return TestSession::Find<NetTestHealth>(session.Client(0), id); }));
    auto* onHost = crate->Get<NetTestHealth>();
    auto* onClient = TestSession::Find<NetTestHealth>(session.Client(0), id);
    {
      WorldScope scope(host);
      c.act(*onHost, *onClient);
    }
    // Gives the change time to reach the client; in the rows that expect no calls, it also gives
    // an unwanted update time to show up.
    session.Step(4);
    EXPECT_EQ(Calls(*onHost), c.hostHooks) << c.name;
    EXPECT_EQ(Calls(*onClient), c.clientHooks) << c.name;
    EXPECT_EQ(onHost->HP, c.hostHP) << c.name;
    EXPECT_EQ(onClient->HP, c.clientHP) << c.name;
    EXPECT_EQ(onHost->DirtyMask(), 0u) << c.name;  // flushed
  }
}

TEST(NetSync, OnlyChangesMarkDirtyAndTheFlushClearsThem) {
  TestSession session;
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& host = session.Host();
  WorldScope scope(host);
  SceneObject* crate = host.Instantiate("net/crate", Vector3(), Quaternion::Identity());
  auto* health = crate->Get<NetTestHealth>();
  // The component is not spawned yet, so the assignment leaves the mask at 0.
  health->Team = 3;  // before the spawn: an ordinary field
  EXPECT_EQ(health->DirtyMask(), 0u);
  ASSERT_TRUE(TestSession::Session(host).Spawn(*crate));
  // Team already holds 3, so this marks nothing even though the crate is now spawned.
  health->Team = 3;
  health->UserName = "crate";  // the template's value
  EXPECT_EQ(health->DirtyMask(), 0u);
  health->UserName = "box";
  health->LastHitByID = 7;
  // Only the two real changes count: bits 4 and 5 give 16 + 32 = 48.
  EXPECT_EQ(health->DirtyMask(), (1u << 4) | (1u << 5));
  // One step of the host is enough to flush; the clients need not run for the mask to clear.
  host.Step(0.02f);
  EXPECT_EQ(health->DirtyMask(), 0u);
}

TEST(NetSync, BitsContinueAcrossClassLevels) {
  using platform::net::FindNetRecord;
  const auto* player = FindNetRecord(testing_support::NetTestPlayer::StaticType());
  ASSERT_NE(player, nullptr);
  // Must hold before the indexing below. Each level starts where its base stopped: bits 0 to 5,
  // then 6 to 9, then bit 10 alone, 11 in total.
  ASSERT_EQ(player->Levels().size(), 3u);
  EXPECT_EQ(player->Levels()[0]->FirstBit(), 0);
  EXPECT_EQ(player->Levels()[1]->FirstBit(), 6);
  EXPECT_EQ(player->Levels()[2]->FirstBit(), 10);
  EXPECT_EQ(player->BitCount(), 11);
  // A level that declares nothing uses its base's description.
  EXPECT_EQ(FindNetRecord(testing_support::NetTestZombie::StaticType()),
            FindNetRecord(testing_support::NetTestCharacter::StaticType()));
  // Messages of every level are found from the most derived one, by their declared ids.
  ASSERT_NE(player->FindMessage(static_cast<uint32_t>(520619233)), nullptr);
  // Ids are declared as signed numbers but looked up unsigned; the cast wraps this one to
  // 2226760647.
  EXPECT_EQ(player->FindMessage(static_cast<uint32_t>(-2068206649))->name, "TargetGetData");
  EXPECT_EQ(player->FindMessage(static_cast<uint32_t>(-2068206649))->kind,
            platform::net::NetMessageKind::TargetedCall);
}

TEST(NetSync, SynchronisedValuesAreFieldsThatContentAndCopiesSet) {
  testing_support::TestWorld world(std::filesystem::path(QUELLAN_TEST_CONTENT) / "net");
  SceneObject* player = world.Instantiate("net/player", Vector3(), Quaternion::Identity());
  ASSERT_NE(player, nullptr);
  // No session is involved here: the object is only instantiated, so it has its template's HP but
  // is not a host object and its net id is still 0.
  EXPECT_EQ(player->Get<testing_support::NetTestPlayer>()->HP, 90);  // set in the template
  EXPECT_FALSE(player->Get<testing_support::NetTestPlayer>()->IsHost());
  EXPECT_EQ(player->Get<testing_support::NetTestPlayer>()->GetNetId().value, 0u);
}

TEST(NetSyncDeathTest, ADescriptionWithAMisplacedBitStopsAtStartUp) {
  // EXPECT_DEATH runs the block in a child process and matches its error output against the text.
  // With no base record the first bit is 0, so a first value declared with bit 3 must end the
  // process.
  EXPECT_DEATH(
      {
        platform::net::NetTypeRecord record;
        record.Initialise(NetTestHealth::StaticType(), nullptr);
        platform::net::NetSyncedInfo value;
        value.name = "Late";
        value.bit = 3;
        record.AddSynced(value);
      },
      "Late is declared with bit 3, its place is bit 0");
}

}  // namespace
