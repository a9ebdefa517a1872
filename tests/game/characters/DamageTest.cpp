// Health rules on an object that is not on the network: it runs its own rules as a playing host.
#include <gtest/gtest.h>

#include "game/characters/CharacterTestParts.h"
#include "game/characters/DamageManager.h"
#include "game/characters/HitMark.h"
#include "platform/physics/RigidBody.h"
#include "support/TestWorld.h"

namespace {

using quellan::DamageManager;
using quellan::HitMark;

TEST(Damage, LethalBoundaryAndTeams) {
  struct Case {
    uint8_t hp;
    uint8_t damage;
    uint8_t attackerTeam;
    uint8_t targetTeam;
    uint8_t expectedHP;
  };
  const Case cases[] = {
      {30, 30, 0, 0, 0},   // equal damage kills
      {30, 29, 0, 0, 1},   // one less leaves 1
      {30, 10, 0, 2, 20},  // no team hurts everyone
      {30, 10, 2, 0, 20},  // a team member hurts a team-less target
      {30, 10, 1, 2, 20},  // different teams
      {30, 10, 2, 2, 30},  // same non-zero team: nothing
      {0, 10, 0, 0, 0},    // already dead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.hp) << " hp, " << int(c.damage) << " damage, teams "
                                    << int(c.attackerTeam) << "/" << int(c.targetTeam));
    // A new world per case, so that no health, team or last attacker carries over.
    testing_support::TestWorld world;
    DamageManager& target = world.CreateObject("Target").Add<DamageManager>();
    target.DestroyOnDead = false;
    // Writing health directly is not a death: in the last case the target has 0 health and still
    // counts as alive.
    target.HP = c.hp;
    target.Team = c.targetTeam;
    target.ApplyDamage(c.damage, {0, 0, 1}, 7, c.attackerTeam);
    EXPECT_EQ(target.HP.Get(), c.expectedHP);
    // Alive unless this hit took the last health. For {0, 10} the second half of the condition
    // holds, since damage to a target without health changes nothing.
    EXPECT_EQ(target.IsAlive, c.expectedHP != 0 || c.hp == 0);
    // The attacker is recorded for the killing hit alone: 30 damage stores 7, while 29 damage
    // leaves -1.
    EXPECT_EQ(target.LastHitByID.Get(), c.expectedHP == 0 && c.hp != 0 ? 7 : -1);
  }
}

TEST(Damage, DeathHidesTheObjectAndRespawnRestoresIt) {
  testing_support::TestWorld world;
  platform::SceneObject& object = world.CreateObject("Target");
  // Death and respawn switch this child off and on, while the object itself keeps running its
  // rules.
  platform::SceneObject& model = world.CreateObject("Model", &object.Transform());
  DamageManager& target = object.Add<DamageManager>();
  target.DestroyOnDead = false;
  target.ApplyDamage(200, {}, 3, 0);
  EXPECT_FALSE(target.IsAlive);
  EXPECT_FALSE(model.ActiveSelf());
  EXPECT_TRUE(target.alreadyDead);

  target.HP = 50;  // partial health does not bring a dead object back
  world.Frames(1);
  EXPECT_FALSE(target.IsAlive);
  target.HP = 0;

  target.ReSpawn(4, -1);
  EXPECT_TRUE(target.IsAlive);
  EXPECT_TRUE(model.ActiveSelf());
  // Health returns to the full 100, not to the 50 tried above.
  EXPECT_EQ(target.HP.Get(), 100);
  EXPECT_EQ(target.Team.Get(), 4);
  EXPECT_FALSE(target.alreadyDead);
  EXPECT_TRUE(world.Logs().Contains("RPC respawn"));

  target.ReSpawn(0, -1);  // alive: refused
  EXPECT_TRUE(world.Logs().Contains("CmdRespawn for Target refused: it is alive"));
  // The team would be 0 if the refused request had been applied even in part.
  EXPECT_EQ(target.Team.Get(), 4);
}

TEST(Damage, HealthAboveMaximumFallsBackNextFrame) {
  testing_support::TestWorld world;
  DamageManager& target = world.CreateObject("Target").Add<DamageManager>();
  target.HPmax = 80;
  target.HP = 200;
  // The limit is applied by the frame update, so the check needs one frame after the assignment.
  world.Frames(1);
  EXPECT_EQ(target.HP.Get(), 80);
}

TEST(Damage, HitBoxAmountsAreClampedBytes) {
  struct Case {
    float factor;
    float mult;
    uint8_t damage;
    uint8_t expected;
  };
  // The amount is factor x multiplier x damage, where the factor is what armour lets through. 2.5
  // x 3 = 7.5 becomes 7, 2.56 x 100 = 256 is one past the byte and stops at 255, and a factor of
  // -0.5 gives -50, which stops at 0.
  const Case cases[] = {
      {1, 1, 40, 40},   {1, 2.5f, 3, 7},                           // truncated toward zero
      {0, 1, 200, 0},                                              // full armour
      {1, 3, 100, 255}, {1, 2.56f, 100, 255}, {-0.5f, 1, 100, 0},  // armour above 1
      {0.5f, 1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitMark::HitAmount(c.factor, c.mult, c.damage), c.expected)
        << c.factor << " x " << c.mult << " x " << int(c.damage);
}

TEST(Damage, HitBoxUsesRootManagerArmourAndMultiplier) {
  testing_support::TestWorld world;
  platform::SceneObject& root = world.CreateObject("Zombie");
  DamageManager& target = root.Add<DamageManager>();
  target.DestroyOnDead = false;
  platform::SceneObject& head = world.CreateObject("Head", &root.Transform());
  platform::SceneObject& helmetSlot = world.CreateObject("HelmetSlot", &root.Transform());
  auto& slot = helmetSlot.Add<character_testing::TestArmorSlot>();
  // Added after the root has its manager, because the mark finds that manager by itself, as the
  // check below shows.
  HitMark& mark = head.Add<HitMark>();
  mark.DamageMult = 2;
  mark.Armor = &helmetSlot;
  EXPECT_EQ(mark.DamageManage.Get(), &target);
  EXPECT_EQ(head.Layer(), 8);

  quellan::DamagePackage pack;
  pack.Damage = 10;
  // The multiplier alone applies: 2 x 10 takes 100 down to 80.
  head.Send("OnHit", pack);  // empty slot: no reduction
  EXPECT_EQ(target.HP.Get(), 80);

  slot.Equipped = true;
  // Armour of 0.25 lets 0.75 through, so 15 is taken and 80 becomes 65.
  slot.ArmorValue = 0.25f;
  head.Send("OnHit", pack);  // 0.75 x 2 x 10
  EXPECT_EQ(target.HP.Get(), 65);

  // Armour of 1 lets nothing through, so health stays at 65.
  slot.ArmorValue = 1;
  head.Send("OnHit", pack);
  head.Send("OnHitTest", pack);
  EXPECT_EQ(target.HP.Get(), 65);
}

TEST(Damage, DeadBodyCopiesThePoseAndIsPushed) {
  testing_support::TempDirectory content;
  // Chest and Head sit at the same paths as in the walker, so their poses can be copied. Tail has
  // no counterpart there, and the copy has to cope with that.
  content.Write("templates/test/body.json", R"({"name": "Body", "children": [
      {"name": "Chest", "components": [{"type": "RigidBody"}], "children": [{"name": "Head"}]},
      {"name": "Tail"}]})");
  testing_support::TestWorld world(content.Path());
  platform::SceneObject& object = world.CreateObject("Walker");
  object.Transform().SetPosition({3, 0, 4});
  platform::SceneObject& chest = world.CreateObject("Chest", &object.Transform());
  chest.Transform().SetLocalPosition({0, 1.2f, 0});
  chest.Transform().SetLocalEulerAngles({0, 90, 0});
  platform::SceneObject& head = world.CreateObject("Head", &chest.Transform());
  head.Transform().SetLocalPosition({0, 0.5f, 0});
  DamageManager& target = object.Add<DamageManager>();
  target.DeadReplacement = platform::TemplateRef("test/body");
  target.DestroyOnDead = false;
  target.dieByLifeTime = true;

  // The hit direction is also the direction in which the body is pushed, here along x.
  target.ApplyDamage(255, {1, 0, 0}, -1, 0);
  platform::SceneObject* body = world.FindByName("Body");
  ASSERT_NE(body, nullptr);
  platform::Transform* bodyHead = body->Transform().Find("Chest/Head");
  ASSERT_NE(bodyHead, nullptr);
  // The head stands at (3, 1.7, 4): the walker's position plus 1.2 for the chest and 0.5 for the
  // head. It matches only if the poses above it in the hierarchy were copied too.
  EXPECT_TRUE(bodyHead->Position() == head.Transform().Position());
  EXPECT_TRUE(body->Transform().Find("Chest")->Rotation().EulerAngles() ==
              chest.Transform().Rotation().EulerAngles());
  EXPECT_FLOAT_EQ(target.DeadReplaceLifeTime, 3);
  world.Frames(3);
  // The rigid body needs a few frames for the push to show up as velocity.
  EXPECT_GT(body->Transform().Find("Chest")->Object().Get<platform::RigidBody>()->Velocity().x, 4.0f);

  // With the three frames above this makes 153 frames, or 3.06 s, just past the body's 3 s
  // lifetime.
  world.Frames(150);
  EXPECT_EQ(world.FindByName("Body"), nullptr);
}

TEST(Damage, DestroyOnDeadRemovesTheObjectFiveSecondsLater) {
  testing_support::TestWorld world;
  // DestroyOnDead is left at its default, which is on; the other tests switch it off to keep the
  // target.
  DamageManager& target = world.CreateObject("Target").Add<DamageManager>();
  target.ApplyDamage(255, {}, 2, 0);
  // 245 frames are 4.9 s and the object must still be there. Ten more make 5.1 s, past the
  // five-second delay.
  world.Frames(245);
  EXPECT_NE(world.FindByName("Target"), nullptr);
  world.Frames(10);
  EXPECT_EQ(world.FindByName("Target"), nullptr);
}

}  // namespace
