// Loot off the network: the drop chance at its boundaries (the roll is passed in), the DropNum
// fix-up and the quantities it gives, and where a broken treasure box puts its contents.
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/DamagePackage.h"
#include "game/items/ItemData.h"
#include "game/items/ItemDropAfterDead.h"
#include "game/items/TreasureBox.h"
#include "game/net/GamePeers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using platform::TemplateRef;
using platform::Vector3;

// Each test builds its own instance, so items dropped in one case never count in another.
struct LootWorld {
  testing_support::TestWorld world{game_testing::GameContent()};

  LootWorld() {
    auto& floor = world.CreateObject("Floor");
    // Half the box's one-unit height below zero, which puts the floor's top face at y = 0, the
    // height the landing checks count from.
    floor.Transform().SetPosition({0, -0.5f, 0});
    auto& box = floor.Add<platform::BoxCollider>();
    box.Size = {200, 1, 200};
    box.RefreshShape();
  }
  // The fields are set before the first frame, so the component starts with them and the returned
  // `DropNum` is already fixed up. The world owns the body; the reference is good only while this
  // `LootWorld` lives.
  quellan::ItemDropAfterDead& Dropper(float rate, std::vector<TemplateRef> items, std::vector<int32_t> nums) {
    auto& body = world.CreateObject("Body");
    body.Transform().SetPosition({2, 1, 3});
    auto& loot = body.Add<quellan::ItemDropAfterDead>();
    loot.DropRate = rate;
    loot.Item = std::move(items);
    loot.DropNum = std::move(nums);
    world.Frames(1);
    return loot;
  }
  // Items already marked for destruction are left out, so the tests count only what really lies in
  // the world.
  std::vector<quellan::ItemData*> Items() const {
    std::vector<quellan::ItemData*> live;
    for (quellan::ItemData* item : world.FindAll<quellan::ItemData>())
      if (!item->Object().IsDestroying()) live.push_back(item);
    return live;
  }
};

TEST(ItemDropAfterDead, TheRollDropsFromOneMinusTheRateTimes99Up) {
  struct Case {
    float rate;
    int32_t draw;
    bool drops;
  };
  // The threshold is (1 - rate) * 99 and is not rounded: 0.5 gives 49.5, so 49 fails and 50 drops;
  // 0.75 gives 24.75, so 24 fails and 25 drops. Rate 0 still drops on a roll of 99.
  const Case cases[] = {
      {0, 98, false},   {0, 99, true},      {1, 0, true},      {0.5f, 49, false},
      {0.5f, 50, true}, {0.75f, 24, false}, {0.75f, 25, true},
  };
  for (const Case& c : cases) {
    LootWorld s;
    s.Dropper(c.rate, {TemplateRef("items/food")}, {1}).DropItemFor(c.draw);
    EXPECT_EQ(s.Items().size(), c.drops ? 1u : 0u) << "rate " << c.rate << ", roll " << c.draw;
  }
}

TEST(ItemDropAfterDead, AShortDropNumBecomesOnesAndALongOneStays) {
  struct Case {
    size_t items;
    std::vector<int32_t> dropNum, after;
  };
  // A list shorter than the items is replaced whole: {5} for three items loses its 5. A list at
  // least as long is kept as it is, zeros and surplus entries included.
  const Case cases[] = {
      {3, {5}, {1, 1, 1}},
      {2, {}, {1, 1}},
      {2, {0, 4, 7}, {0, 4, 7}},
      {1, {6}, {6}},
  };
  for (const Case& c : cases) {
    LootWorld s;
    const std::vector<TemplateRef> items(c.items, TemplateRef("items/ammo"));
    EXPECT_EQ(s.Dropper(1, items, c.dropNum).DropNum, c.after);
  }
}

TEST(ItemDropAfterDead, OneDeathLeavesOneItemOfItsQuantityOnTheGround) {
  LootWorld s;
  // Ammo draws its own quantity when it first runs; a drop keeps what it was given.
  auto& loot = s.Dropper(1, {TemplateRef("items/ammo"), TemplateRef("items/missing")}, {7, 3});
  // Rate 1 puts the threshold at 0, so the roll made here cannot spoil the test. The two
  // quantities differ, so one taken from the wrong entry would show.
  loot.DropItem();
  s.world.Frames(2);
  const std::vector<quellan::ItemData*> items = s.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->ItemName, "Ammo");
  EXPECT_EQ(items[0]->Quantity.Get(), 7);
  const Vector3 at = items[0]->Transform().Position();
  // The body hangs at y = 1; the item keeps its x and z but rests 0.1 above the floor.
  EXPECT_LT((at - Vector3(2, 0.1f, 3)).Magnitude(), 1e-3f);
}

TEST(TreasureBox, ItsItemLandsOnTheFirstSurfaceBelowOneUnitAboveTheBoxRaisedByOffset) {
  LootWorld s;
  platform::SceneObject* box = s.world.Instantiate("items/treasure_box", {3, 0, -2}, platform::Quaternion());
  ASSERT_NE(box, nullptr);
  // A shelf two units up is above the point the contents fall from: it is not their surface.
  auto& shelf = s.world.CreateObject("Shelf");
  shelf.Transform().SetPosition({3, 2, -2});
  auto& board = shelf.Add<platform::BoxCollider>();
  // The board's underside is at 2 - 0.05 = 1.95, clear of the point one unit above the box.
  board.Size = {2, 0.1f, 2};
  board.RefreshShape();
  auto& treasure = *box->Get<quellan::TreasureBox>();
  treasure.Offset = {0, 0.25f, 0};
  s.world.Frames(1);

  quellan::DamagePackage hit;
  hit.Damage = 255;
  hit.ID = -1;
  box->Send("DirectDamage", hit);
  s.world.Frames(2);
  const std::vector<quellan::ItemData*> items = s.Items();
  ASSERT_EQ(items.size(), 1u);
  // The floor's 0 plus the `Offset` of 0.25 gives the expected height.
  EXPECT_LT((items[0]->Transform().Position() - Vector3(3, 0.25f, -2)).Magnitude(), 1e-3f)
      << "on the floor, not on the broken box";
}

}  // namespace
