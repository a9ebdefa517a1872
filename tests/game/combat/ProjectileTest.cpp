// Projectiles and explosions in a headless World: what a fuse leaves behind (and when nothing: no
// Spawn, quitting, a level load), what an explosion strikes through walls, with which team, and how
// far it reaches; the tracer's mover.
#include <gtest/gtest.h>

#include <string>

#include "game/combat/Explosion.h"
#include "game/combat/HitRecorder.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectileMove.h"
#include "game/net/GamePeers.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "support/TestWorld.h"

namespace {

using combat_testing::HitRecorder;
using platform::Vector3;
using quellan::Explosion;
using quellan::Projectile;

// A test, or each case in a loop, builds a fresh Field, so nothing left from one blast is struck
// or counted in the next.
struct Field {
  testing_support::TestWorld world{game_testing::GameContent()};

  platform::SceneObject& Box(const std::string& name, Vector3 position, Vector3 size) {
    platform::SceneObject& object = world.CreateObject(name);
    object.Transform().SetPosition(position);
    auto& box = object.Add<platform::BoxCollider>();
    box.Size = size;
    // Size is written after the component was added, so the shape has to be refreshed before
    // anything can strike the box at its new size.
    box.RefreshShape();
    return object;
  }
  HitRecorder& Target(const std::string& name, Vector3 position, Vector3 size = {1, 1, 1}) {
    return Box(name, position, size).Add<HitRecorder>();
  }
  // An explosion of the owner `id` of `team` at `at`; it acts in the next frame.
  Explosion& Explode(Vector3 at, bool ignoreTeam = false, int32_t id = 4, uint8_t team = 2) {
    platform::SceneObject& object = world.CreateObject("Explosion");
    object.Transform().SetPosition(at);
    auto& explosion = object.Add<Explosion>();
    // The tests rely on these values: with Radius 6 a target at 4 m is in reach and one at 8 m is
    // not, Damage 30 is read back from the hit, and Force 50 becomes the length of the hit's
    // Direction.
    explosion.Radius = 6;
    explosion.Damage = 30;
    explosion.Force = 50;
    explosion.Duration = 1;
    explosion.IgnoreTeam = ignoreTeam;
    explosion.OwnerID = id;
    explosion.OwnerTeam = team;
    return explosion;
  }
};

TEST(Projectile, LeavesItsExplosionWithTheThrowersIdentityOnlyWhenItsFuseEndsIt) {
  enum class While { Flying, Quitting, LoadingALevel };
  struct Case {
    const char* name;
    const char* spawn;
    While meanwhile;
    size_t explosions;
  };
  // The first case is the control: the other three change one thing each, the template or what
  // happens in flight, and must leave no explosion.
  for (const Case c :
       {Case{"a fuse", "items/grenade_explosion", While::Flying, 1},
        Case{"a template without Spawn", "", While::Flying, 0},
        Case{"quitting while it flies", "items/grenade_explosion", While::Quitting, 0},
        Case{"a level load while it flies", "items/grenade_explosion", While::LoadingALevel, 0}}) {
    SCOPED_TRACE(c.name);
    Field field;
    platform::SceneObject& grenade = field.world.CreateObject("Grenade");
    grenade.Transform().SetPosition({3, 0.5f, -2});
    auto& projectile = grenade.Add<Projectile>();
    projectile.Duration = 0.5f;
    projectile.Spawn = platform::TemplateRef(c.spawn);
    projectile.OwnerID = 7;
    projectile.OwnerTeam = 3;
    // The Ref turns false when the projectile is destroyed, which lets the test look for its end
    // without touching a dead object.
    platform::Ref<Projectile> flying(&projectile);
    field.world.Frames(20);  // 0.4 s
    ASSERT_TRUE(flying) << "the fuse is not over yet";
    // Only the quit hook is called and the world keeps stepping, so the fuse still runs out
    // afterwards and just the explosion is held back.
    if (c.meanwhile == While::Quitting) projectile.OnAppQuit();
    if (c.meanwhile == While::LoadingALevel) {
      ASSERT_TRUE(field.world.Levels().LoadNow("Mainmenu"));
    }
    // Ten more frames make 0.6 s in all, past the 0.5 s fuse.
    field.world.Frames(10);
    EXPECT_FALSE(flying) << "the fuse is over";
    const auto explosions = field.world.FindAll<Explosion>();
    ASSERT_EQ(explosions.size(), c.explosions);
    if (c.explosions) {
      EXPECT_EQ(explosions[0]->OwnerID.Get(), 7);
      EXPECT_EQ(explosions[0]->OwnerTeam.Get(), 3);
      EXPECT_EQ(explosions[0]->Transform().Position(), Vector3(3, 0.5f, -2));
    }
    // An empty Spawn, quitting and a level load are ordinary ends, so no case may log above Info.
    for (const platform::LogLine& line : field.world.Logs().Lines())
      EXPECT_EQ(line.level, platform::LogLevel::Info) << "silently: " << line.text;
  }
}

TEST(Explosion, StrikesAWallAndWhatStandsBehindItThenGoes) {
  Field field;
  // The wall fills z 1.85 to 2.15 and x -2 to 2, so the straight line from the blast to the target
  // at z 4 must cross it.
  HitRecorder& wall = field.Target("Wall", {0, 0, 2}, {4, 3, 0.3f});
  HitRecorder& hiding = field.Target("Hiding", {0, 0, 4});
  HitRecorder& beyond = field.Target("Beyond", {0, 0, 8});
  platform::SceneObject& crate = field.Box("Crate", {3, 0, 0}, {0.5f, 0.5f, 0.5f});
  auto& body = crate.Add<platform::RigidBody>();
  // With gravity off, upward speed can only come from the blast; the crate stands at the blast's
  // own height, so a plain outward push would give none.
  body.UseGravity = false;
  platform::Ref<Explosion> explosion(&field.Explode({0, 0, 0}));
  field.world.Frames(2);

  ASSERT_FALSE(hiding.hits.empty()) << "the wall does not shelter it";
  EXPECT_FALSE(wall.hits.empty());
  EXPECT_TRUE(beyond.hits.empty()) << "out of reach";
  // Every ray that crosses the wall strikes it: its own and the one aimed behind it.
  EXPECT_GE(wall.hits.size(), 2u);
  const quellan::DamagePackage& hit = hiding.hits.front();
  EXPECT_EQ(hit.Damage, 30);
  EXPECT_EQ(hit.ID, 4);
  // The direction from the blast to the target, (0, 0, 1), scaled by Force 50.
  EXPECT_EQ(hit.Direction, Vector3(0, 0, 50));
  // The target is a 1 m cube centred at z 4, so its near face is at 4 - 0.5 = 3.5.
  EXPECT_NEAR(hit.Position.z, 3.5f, 1e-3f) << "struck at its near face";
  EXPECT_EQ(hit.Normal, Vector3(0, 0, -1));
  EXPECT_GT(body.Velocity().x, 0.1f) << "pushed away";
  EXPECT_GT(body.Velocity().y, 0.1f) << "and lifted";

  // 42 frames of 0.02 s are 0.84 s, within the Duration of 1; the next 20 bring it to 1.24 s, past
  // it.
  field.world.Frames(40);
  EXPECT_TRUE(explosion) << "its effect stays for Duration";
  field.world.Frames(20);
  EXPECT_FALSE(explosion);
  EXPECT_EQ(hiding.hits.size(), 1u) << "it acts once";
}

TEST(Explosion, HitsCarryTheOwnersTeamOnlyWhenIgnoreTeamIsSet) {
  for (const bool ignoreTeam : {false, true}) {
    SCOPED_TRACE(ignoreTeam ? "IgnoreTeam" : "not IgnoreTeam");
    Field field;
    HitRecorder& mate = field.Target("TeamMate", {2, 0, 0});
    field.Explode({0, 0, 0}, ignoreTeam, /*id*/ 9, /*team*/ 2);
    field.world.Frames(2);
    ASSERT_EQ(mate.hits.size(), 1u);
    // The owner's team is 2 in both runs, so the 0 comes from the switch alone; the owner's ID is
    // carried either way.
    EXPECT_EQ(mate.hits[0].Team, ignoreTeam ? 2 : 0);
    EXPECT_EQ(mate.hits[0].ID, 9);
  }
}

TEST(Explosion, ALargeColliderReachingInDrawsNoHitsFromBeyondTheRadius) {
  Field field;
  // A slab whose object stands 40 m away but whose near end lies within the radius, and a target
  // on the line toward that object, beyond the radius.
  HitRecorder& slab = field.Target("Slab", {40, 0, 0}, {72, 1, 1});
  // It spans y -1 to 5 and so blocks the line y = 0 at x 19.5. A ray toward the slab's centre that
  // ran on past the radius would strike it.
  HitRecorder& far = field.Target("Far", {20, 2, 0}, {1, 6, 1});
  field.Explode({0, 0, 0});
  field.world.Frames(2);
  EXPECT_FALSE(slab.hits.empty());
  EXPECT_TRUE(far.hits.empty());
}

TEST(ProjectileMove, FliesStraightAheadAtItsSpeedForTwoSeconds) {
  testing_support::TestWorld world;
  platform::SceneObject& tracer = world.CreateObject("Tracer");
  // Turning forward to +x separates flying along the object's own heading from flying along the
  // world's z axis.
  tracer.Transform().SetRotation(platform::Quaternion::LookRotation({1, 0, 0}));
  tracer.Add<quellan::ProjectileMove>().Speed = 50;
  platform::Ref<quellan::ProjectileMove> mover(tracer.Get<quellan::ProjectileMove>());
  world.Frames(50);  // one second, one fixed step per frame
  EXPECT_NEAR(tracer.Transform().Position().x, 50, 0.01f);
  EXPECT_NEAR(tracer.Transform().Position().z, 0, 0.01f);
  // Frame 99 is at 1.98 s and frame 101 at 2.02 s, so the two checks close in on the 2 s lifetime
  // from both sides.
  world.Frames(49);
  EXPECT_TRUE(mover);
  world.Frames(2);
  EXPECT_FALSE(mover);
}

}  // namespace
