// The area spawners off the network, on the game's item templates: the item spawner refills one
// item per timeSpawn and, after being full, waits a whole timeSpawn from the moment a slot frees;
// the objects spawner refills a freed slot the next frame once the delay has passed. Both keep
// only live entries, and a missing template never costs a turn.
#include <gtest/gtest.h>

#include <set>

#include "game/items/ItemData.h"
#include "game/items/ItemSpawner.h"
#include "game/items/ObjectsSpawner.h"
#include "game/items/SpawnPlacement.h"
#include "game/net/GamePeers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using platform::TemplateRef;
using platform::Vector3;

// A floor whose top is at y = 0 and an area object 5 m above it.
struct AreaWorld {
  testing_support::TestWorld world{game_testing::GameContent()};
  platform::SceneObject* area = nullptr;

  explicit AreaWorld(Vector3 scale = {1, 1, 1}) {
    auto& floor = world.CreateObject("Floor");
    floor.Transform().SetPosition({0, -0.5f, 0});
    auto& box = floor.Add<platform::BoxCollider>();
    box.Size = {200, 1, 200};
    box.RefreshShape();
    area = &world.CreateObject("Area");
    area->Transform().SetPosition({0, 5, 0});
    area->Transform().SetLocalScale(scale);
  }
  int LiveItems() const {
    int live = 0;
    for (const quellan::ItemData* item : world.FindAll<quellan::ItemData>())
      if (!item->Object().IsDestroying()) ++live;
    return live;
  }
  void PickUpOne() {
    for (quellan::ItemData* item : world.FindAll<quellan::ItemData>())
      if (!item->Object().IsDestroying()) return world.Destroy(item->Object());
  }
};

TEST(ItemSpawner, RefillsOnePerIntervalAndWaitsAWholeIntervalAfterASlotFrees) {
  AreaWorld s;
  auto& spawner = s.area->Add<quellan::ItemSpawner>();
  spawner.Item = {TemplateRef("items/food")};
  spawner.timeSpawn = 10;
  spawner.ItemMax = 3;
  s.world.Frames(1, 0.25f);
  ASSERT_EQ(s.LiveItems(), 1) << "one on start";
  EXPECT_NEAR(s.world.FindAll<quellan::ItemData>()[0]->Transform().Position().y, 0.1f, 1e-3f)
      << "on the floor, raised by Offset";

  struct Step {
    float seconds;
    bool pickUp;
    int items;
  };
  const Step timeline[] = {
      {8, false, 1},    {4, false, 2},
      {10, false, 3},   {100, false, 3},  // full: nothing more however long it waits
      {0.25f, true, 2}, {8, false, 2},    // a pickup frees a slot: still a whole interval to wait
      {3, false, 3},    {0.25f, true, 2},
      {0.25f, true, 1}, {10.5f, false, 2},
  };
  float at = 0.25f;
  for (const Step& step : timeline) {
    if (step.pickUp) s.PickUpOne();
    s.world.Frames(static_cast<int>(step.seconds / 0.25f), 0.25f);
    at += step.seconds;
    EXPECT_EQ(s.LiveItems(), step.items) << "at " << at << " s";
    EXPECT_LE(spawner.itemList.size(), 3u) << "picked items leave the list";
  }
}

TEST(ObjectsSpawner, RefillsAFreedSlotTheNextFrameOnceTheDelayHasPassed) {
  AreaWorld s;
  auto& spawner = s.area->Add<quellan::ObjectsSpawner>();
  spawner.Obj = {TemplateRef("items/wood")};
  spawner.timeSpawn = 10;
  spawner.ObjMax = 2;
  s.world.Frames(1, 0.25f);
  ASSERT_EQ(s.LiveItems(), 1);
  s.world.Frames(48, 0.25f);
  ASSERT_EQ(s.LiveItems(), 2);
  s.world.Frames(120, 0.25f);  // full for three intervals
  s.PickUpOne();
  s.world.Frames(1, 0.25f);
  EXPECT_EQ(s.LiveItems(), 2);
  EXPECT_EQ(spawner.itemList.size(), 2u);

  s.PickUpOne();
  s.world.Frames(39, 0.25f);
  EXPECT_EQ(s.LiveItems(), 1) << "the refill restarted the delay";
  spawner.PlaceOnGround = false;
  s.world.Frames(2, 0.25f);
  EXPECT_EQ(s.LiveItems(), 2);
  EXPECT_NEAR(spawner.itemList.back()->Transform().Position().y, 5, 1e-3f) << "left at the area's height";
}

TEST(ItemSpawner, AMissingTemplateNeverTakesASpawnersTurn) {
  AreaWorld s;
  auto& plain = s.area->Add<quellan::ItemSpawner>();
  plain.Item = {TemplateRef("items/water")};
  auto& gappy = s.world.CreateObject("Gappy").Add<quellan::ItemSpawner>();
  gappy.Item = {TemplateRef("items/no_such_item"), TemplateRef("items/water"), TemplateRef("items/gone")};
  auto& nothing = s.world.CreateObject("Nothing").Add<quellan::ItemSpawner>();
  nothing.Item = {TemplateRef("items/no_such_item")};
  for (quellan::ItemSpawner* spawner : {&plain, &gappy, &nothing}) {
    spawner->timeSpawn = 1;
    spawner->ItemMax = 50;
  }
  s.world.Frames(41, 0.25f);
  EXPECT_GT(plain.itemList.size(), 5u);
  EXPECT_EQ(gappy.itemList.size(), plain.itemList.size());
  EXPECT_TRUE(nothing.itemList.empty());
}

TEST(SpawnPlacement, AreaPointsAreWholeMetresWithinHalfTheScale) {
  struct Case {
    float scale;
    std::set<float> offsets;
  };
  const Case cases[] = {
      {10, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}},
      {3, {-1, 0}},
      {1.5f, {0}},
  };
  for (const Case& c : cases) {
    AreaWorld s({c.scale, 1, c.scale});
    std::set<float> xs, zs;
    for (int i = 0; i < 300; ++i) {
      const Vector3 point = quellan::SpawnPlacement::AreaPoint(s.area->Transform());
      xs.insert(point.x);
      zs.insert(point.z);
      EXPECT_EQ(point.y, 5);
    }
    EXPECT_EQ(xs, c.offsets) << "scale " << c.scale;
    EXPECT_EQ(zs, c.offsets) << "scale " << c.scale;
  }
}

}  // namespace
