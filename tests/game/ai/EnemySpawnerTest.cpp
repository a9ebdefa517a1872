// The enemy spawner off the network: it wakes only with a player strictly inside its x scale,
// spawns one enemy per interval up to MaxObject in its box on the ground, refills as they go, and
// a missing template does not keep it idle.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "game/ai/EnemySpawner.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using platform::Vector3;

// The ground is 1 thick and centred at y = -3.5, so its top is at -3, below the spawner at y = 5.
// `content` is declared before `world`, so it is destroyed after it and the template directory
// outlives the world that was given its path.
struct SpawnerWorld {
  testing_support::TempDirectory content;
  std::unique_ptr<testing_support::TestWorld> world;
  quellan::EnemySpawner* spawner = nullptr;
  platform::SceneObject* player = nullptr;

  explicit SpawnerWorld(Vector3 scale = {20, 1, 6}) {
    // Written before the world is built on this directory. The tag in the template is what
    // Enemies() counts, so a spawned object without it would go unnoticed.
    content.Write("templates/test/enemy.json", R"({"name": "Enemy", "tag": "Enemy"})");
    world = std::make_unique<testing_support::TestWorld>(content.Path());
    auto& ground = world->CreateObject("Ground");
    ground.Transform().SetPosition({0, -3.5f, 0});
    auto& box = ground.Add<platform::BoxCollider>();
    box.Size = {100, 1, 100};
    box.RefreshShape();
    auto& object = world->CreateObject("Spawner");
    object.Transform().SetPosition({0, 5, 0});
    object.Transform().SetLocalScale(scale);
    spawner = &object.Add<quellan::EnemySpawner>();
    spawner->Objectman = {platform::TemplateRef("test/enemy")};
    spawner->TimeSpawn = 0.1f;
    spawner->MaxObject = 3;
    player = &world->CreateObject("Player");
    player->SetTag("Player");
  }
  int Enemies() const { return static_cast<int>(world->FindAllByTag("Enemy").size()); }
};

TEST(EnemySpawner, WakesOnlyWithAPlayerStrictlyInsideItsRadius) {
  SpawnerWorld s;
  // The height equals the spawner's, so the distance is 20 in x alone and lands exactly on the
  // limit. At 19.9 it is inside.
  s.player->Transform().SetPosition({20, 5, 0});  // exactly the x scale away
  s.world->Frames(50);
  EXPECT_FALSE(s.spawner->OnActive);
  EXPECT_EQ(s.Enemies(), 0);
  s.player->Transform().SetPosition({19.9f, 5, 0});
  s.world->Frames(1);
  EXPECT_TRUE(s.spawner->OnActive);
  ASSERT_TRUE(s.world->StepUntil([&] { return s.Enemies() == 1; }, 20));

  // The player then moves to 500, far outside the scale of 20, so a second enemy can appear only
  // if the distance no longer counts.
  s.spawner->PlayerEnter = false;  // then no player is needed
  s.player->Transform().SetPosition({500, 5, 0});
  ASSERT_TRUE(s.world->StepUntil([&] { return s.Enemies() == 2; }, 20));
}

TEST(EnemySpawner, StopsAtMaxObjectAndRefillsWhenOneIsDestroyed) {
  SpawnerWorld s;
  s.world->Frames(100);
  EXPECT_EQ(s.Enemies(), 3);
  EXPECT_EQ(s.spawner->ObjectsNumber, 3);
  s.world->Destroy(*s.world->FindByTag("Enemy"));
  s.world->Frames(1);  // destroyed at the end of that frame
  // The first frame ends with two enemies left, and this one sees the gap and spawns the third.
  s.world->Frames(1);
  EXPECT_EQ(s.Enemies(), 3) << "the gap is filled at once: the interval passed long ago";
  EXPECT_EQ(s.spawner->spawnList.size(), 3u) << "destroyed entries leave the list";
}

TEST(EnemySpawner, SpawnsOnTheGroundAtWholeOffsetsInsideItsBox) {
  SpawnerWorld s;
  // The box has 20 x 6 = 120 whole positions. With no interval, one spawn a frame gives up to 400
  // draws, enough to expect every edge value checked below to turn up.
  s.spawner->MaxObject = 400;
  s.spawner->TimeSpawn = 0;
  s.world->Frames(400);
  std::set<std::pair<int, int>> seen;
  for (const platform::SceneObject* enemy : s.world->FindAllByTag("Enemy")) {
    const Vector3 at = enemy->Transform().Position();
    EXPECT_NEAR(at.y, -3, 1e-4f) << "on the ground below";
    EXPECT_FLOAT_EQ(at.x, std::round(at.x));
    EXPECT_FLOAT_EQ(at.z, std::round(at.z));
    seen.emplace(static_cast<int>(at.x), static_cast<int>(at.z));
  }
  int minX = 99, maxX = -99, minZ = 99, maxZ = -99;
  for (const auto& [x, z] : seen) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
  }
  // Offsets run from minus half the scale up to, but not including, plus half: 20 gives -10 to 9
  // and 6 gives -3 to 2.
  EXPECT_EQ(minX, -10);
  EXPECT_EQ(maxX, 9);
  EXPECT_EQ(minZ, -3);
  EXPECT_EQ(maxZ, 2);

  // The ground reaches from -50 to 50 in x, so nothing lies under x = 200.
  EXPECT_EQ(s.spawner->DetectGround({200, 5, 0}), Vector3(200, 5, 0)) << "no ground: the point itself";
}

TEST(EnemySpawner, AMissingTemplateDoesNotKeepItIdle) {
  // With an x scale of 1 the player would have to be less than 1 away, so the test turns
  // PlayerEnter off.
  SpawnerWorld s({1, 1, 1});
  s.spawner->Objectman = {platform::TemplateRef("test/missing"), platform::TemplateRef("test/enemy")};
  s.spawner->PlayerEnter = false;
  ASSERT_TRUE(s.world->StepUntil([&] { return s.Enemies() == 3; }, 200));
  for (const platform::SceneObject* enemy : s.world->FindAllByTag("Enemy"))
    EXPECT_EQ(enemy->Transform().Position().x, 0) << "x scale 1: no offset";
  EXPECT_EQ(s.world->Logs().Count("EnemySpawner Spawner: no template \"test/missing\""), 1u);

  // With an empty list the destroyed enemy must not be replaced: three become two and stay two for
  // 20 frames.
  s.spawner->Objectman.clear();
  s.world->Destroy(*s.world->FindByTag("Enemy"));
  s.world->Frames(20);
  EXPECT_EQ(s.Enemies(), 2) << "nothing to spawn from";
}

}  // namespace
