// The loot around blightmoor's house, in a session of the real game: every peer sees the item
// spawners' first items, the treasure box and the supply chest near the house, none of them on a
// player spawn point, and breaking the treasure box leaves its item on the ground for everyone.
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/DamageManager.h"
#include "game/items/ItemData.h"
#include "game/items/ItemStocker.h"
#include "game/items/TreasureBox.h"
#include "game/net/GamePeers.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;

const Vector3 kHouse(-9, 0, 24);
const Vector3 kSpawnPoints[] = {{0, 0, 0}, {8, 0, 4}, {-6, 0, 10}, {4, 0, -9}};

float FlatDistance(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

template <class T>
std::vector<T*> NearTheHouse(platform::World& peer) {
  std::vector<T*> near;
  for (T* each : peer.FindAll<T>())
    if (!each->Object().IsDestroying() && FlatDistance(each->Transform().Position(), kHouse) < 12)
      near.push_back(each);
  return near;
}

TEST(LevelLoot, TheHouseIsStockedForEveryPeerAndTheTreasureBoxBreaksOpen) {
  GamePeers peers(1);
  ASSERT_TRUE(peers.StartEveryone()) << "no character for every peer";
  platform::World& client = peers.Client(0);
  ASSERT_TRUE(peers.StepUntil([&] {
    return NearTheHouse<quellan::ItemData>(client).size() >= 3 &&
           NearTheHouse<quellan::TreasureBox>(client).size() == 1 &&
           NearTheHouse<quellan::ItemStocker>(client).size() == 1;
  })) << "spawned on start, on the host, for every peer";
  for (const quellan::ItemData* item : NearTheHouse<quellan::ItemData>(peers.Host())) {
    const Vector3 at = item->Transform().Position();
    for (const Vector3& spawn : kSpawnPoints) EXPECT_GT(FlatDistance(at, spawn), 4) << item->ItemName;
    EXPECT_LT(at.y, 12) << item->ItemName << " on the ground";
  }

  const size_t before = NearTheHouse<quellan::ItemData>(client).size();
  {
    platform::WorldScope scope(peers.Host());
    NearTheHouse<quellan::TreasureBox>(peers.Host())[0]->ApplyDamage(255, {0, 0, 1}, -1, 0);
  }
  EXPECT_TRUE(peers.StepUntil([&] { return NearTheHouse<quellan::ItemData>(client).size() == before + 1; }));
}

}  // namespace
