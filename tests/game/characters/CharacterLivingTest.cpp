// Food and water on a character that is not on the network (it runs its own rules as a host does):
// the pace of the timers, starvation and thirst damage, the per-frame caps, saturating sums,
// respawn, and the most one consumed item may give.
#include <gtest/gtest.h>

#include <string>

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/items/ApplyFood.h"
#include "game/items/ItemManager.h"
#include "platform/core/Text.h"
#include "platform/scene/Registration.h"
#include "support/TestWorld.h"

namespace living_testing {

// A using view as the item views will be: it names the effect a use creates.
class LivingTestView : public platform::Component, public quellan::ItemManager::ViewLink {
  QUELLAN_COMPONENT(LivingTestView, platform::Component)
  static void Describe(platform::TypeInfo<LivingTestView>& t) { t.Field("Effect", &LivingTestView::Effect); }
  platform::TemplateRef Effect;
  void LinkItem(int32_t, const std::string&) override {}
  platform::TemplateRef EffectObject() const override { return Effect; }
};

QUELLAN_REGISTER(LivingTestView)

}  // namespace living_testing

namespace {

using quellan::CharacterLiving;
using quellan::CharacterSystem;

// Members are initialised in declaration order, so character has to stay above needs, whose
// initialiser reads character.Object().
struct Survivor {
  explicit Survivor(testing_support::TestWorld& world)
      : character(world.CreateObject("Survivor").Add<CharacterSystem>()),
        needs(character.Object().Add<CharacterLiving>()) {
    // The tests read the character after its death, in one case 5.5 seconds later, so the object
    // must not be removed.
    character.DestroyOnDead = false;
    // Differs from the 2 that the tests pass as killer, so a death by hunger, which records this
    // id, can be told from a death by a hit.
    character.NetID = 7;
  }
  CharacterSystem& character;
  CharacterLiving& needs;
};

TEST(CharacterLiving, FoodAndWaterFallAtTheirPaceThenHungerCostsHealth) {
  testing_support::TestWorld world;
  Survivor survivor(world);
  struct Tick {
    float at;  // seconds since the needs started
    uint8_t hungry, water, hp;
  };
  // Food falls every 3.5 s and water every 5 s from the first second on; food is empty at 347.5 s
  // and from then on every second costs 1 health.
  const Tick ticks[] = {
      {0.5f, 100, 100, 100}, {1.2f, 99, 99, 100}, {4.7f, 98, 99, 100},
      {6.2f, 98, 98, 100},   {352.5f, 0, 29, 95}, {360.5f, 0, 28, 87},
  };
  float now = 0;
  for (const Tick& tick : ticks) {
    // The sum of 0.1f steps is not exact; the millisecond of tolerance keeps a sum just under the
    // target from costing one frame too many. The clock runs on from row to row, so the rows must
    // be in rising order of time.
    while (now < tick.at - 1e-3f) {
      world.Frames(1, 0.1f);
      now += 0.1f;
    }
    SCOPED_TRACE(testing::Message() << tick.at << " s");
    // Food drops at 1 s and 4.5 s, so 4.7 s shows 98; it reaches 0 at 1 + 99 x 3.5 = 347.5 s.
    // Water drops at 1, 6, ... 351 s, which is 71 times by 352.5 s and leaves 29. Health has lost
    // five points by then.
    EXPECT_EQ(survivor.needs.Hungry.Get(), tick.hungry);
    EXPECT_EQ(survivor.needs.Water.Get(), tick.water);
    EXPECT_EQ(survivor.character.HP.Get(), tick.hp);
  }
}

TEST(CharacterLiving, EmptyNeedsCostTheirDamageEverySecondAndOnlyWhileAlive) {
  struct Case {
    const char* name;
    uint8_t hungry, water, hp;
    bool dead;
    float seconds;
    uint8_t hpAfter, hungryAfter;
  };
  // Empty food costs 1 health a second and empty water 2. A run of 3.5 seconds holds three
  // charges, so both empty take 9 of 100 and water alone takes 6. Food of 50 falls to 49 at 1 s
  // and to 48 at 4.5 s, which only the 5.5 second row reaches.
  const Case cases[] = {
      {"both empty: 3 a second", 0, 0, 100, false, 3.5f, 91, 0},
      {"only water empty", 50, 0, 100, false, 3.5f, 94, 49},
      {"3 health dies within a second", 0, 0, 3, false, 1.1f, 0, 0},
      // Still dead with health set back by hand: no damage, but the needs keep falling.
      {"dead", 50, 0, 50, true, 5.5f, 50, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestWorld world;
    Survivor survivor(world);
    if (c.dead) {
      survivor.character.ApplyDamage(255, {}, 2, 0);
      // Writing HP does not revive the character, as the assertion below confirms, so this row
      // separates being dead from having no health: any damage would show as less than 50.
      survivor.character.HP = c.hp;
      ASSERT_FALSE(survivor.character.IsAlive);
    } else {
      survivor.character.HP = c.hp;
    }
    survivor.needs.Hungry = c.hungry;
    survivor.needs.Water = c.water;
    // Adding 0.5 rounds to the nearest frame count; a quotient such as 34.99 would otherwise be
    // cut to 34.
    world.Frames(static_cast<int>(c.seconds / 0.1f + 0.5f), 0.1f);
    EXPECT_EQ(survivor.character.HP.Get(), c.hpAfter);
    EXPECT_EQ(survivor.needs.Hungry.Get(), c.hungryAfter);
    if (c.hpAfter == 0) {
      EXPECT_FALSE(survivor.character.IsAlive);
      // A death by hunger or thirst names the victim as its own killer.
      EXPECT_EQ(survivor.character.LastHitByID.Get(), survivor.character.NetID.Get());
    }
  }
}

TEST(CharacterLiving, SumsSaturateAndAnOverfillIsCappedOnTheNextFrame) {
  struct Sum {
    uint8_t a, b, expected;
  };
  // 100 + 155 lands exactly on the byte's limit and 100 + 154 just below it. The operands are
  // printed as int because a uint8_t would be streamed as a character.
  for (const Sum& sum : {Sum{90, 30, 120}, Sum{250, 10, 255}, Sum{255, 255, 255}, Sum{100, 155, 255},
                         Sum{100, 154, 254}, Sum{0, 0, 0}})
    EXPECT_EQ(CharacterLiving::SaturatingSum(sum.a, sum.b), sum.expected)
        << int(sum.a) << " + " << int(sum.b);

  testing_support::TestWorld world;
  Survivor survivor(world);
  world.Frames(1);
  survivor.needs.Hungry = 90;
  survivor.needs.Water = 250;
  survivor.character.HP = 250;
  survivor.character.HPmax = 255;
  // The three calls and their checks run without a frame between them, since the next frame cuts
  // food and water to 100 and would hide the sums.
  survivor.needs.Eating(30);
  survivor.needs.Drinking(10);
  survivor.needs.Healing(10);
  EXPECT_EQ(survivor.needs.Hungry.Get(), 120);
  EXPECT_EQ(survivor.needs.Water.Get(), 255);  // not 4
  EXPECT_EQ(survivor.character.HP.Get(), 255);
  world.Frames(1);
  EXPECT_EQ(survivor.needs.Hungry.Get(), 100);
  EXPECT_EQ(survivor.needs.Water.Get(), 100);
}

TEST(CharacterLiving, NothingIsTakenForADeadCharacterAndRespawnRefills) {
  testing_support::TestWorld world;
  Survivor survivor(world);
  world.Frames(1);
  survivor.needs.Hungry = 5;
  survivor.needs.Water = 7;
  survivor.character.ApplyDamage(255, {}, 2, 0);
  survivor.needs.Eating(10);
  survivor.needs.Healing(200);  // would otherwise bring the body back
  EXPECT_EQ(survivor.needs.Hungry.Get(), 5);
  EXPECT_EQ(survivor.character.HP.Get(), 0);
  EXPECT_FALSE(survivor.character.IsAlive);
  EXPECT_TRUE(world.Logs().Contains("CmdEatUpdate for Survivor refused: it is dead"));

  // The refill has to happen inside this call, as no frame runs before the checks: food goes from
  // 5 and water from 7 to 100.
  survivor.character.ReSpawn(-1);
  EXPECT_TRUE(survivor.character.IsAlive);
  EXPECT_EQ(survivor.needs.Hungry.Get(), 100);
  EXPECT_EQ(survivor.needs.Water.Get(), 100);
}

// Each amount is the maximum over the whole catalogue on its own, so the full list takes food from
// the bread but drink and health from the tonic: 30, 35 and 40, a mix no single item gives.
TEST(CharacterLiving, OneItemGivesAtMostTheCataloguesLargestEffect) {
  testing_support::TempDirectory content;
  content.Write("templates/effects/bread.json",
                R"({"name": "Bread", "components": [{"type": "ApplyFood", "FoodPlus": 30, "DrinkPlus": 5,
                    "HealthPlus": 0}]})");
  content.Write("templates/effects/tonic.json",
                R"({"name": "Tonic", "components": [{"type": "ApplyFood", "FoodPlus": 0, "DrinkPlus": 35,
                    "HealthPlus": 40}]})");
  content.Write("templates/effects/smoke.json", R"({"name": "Smoke"})");
  // Writes an item and the view its ItemFPS points to. The effect argument goes into the JSON as
  // it is, so callers pass a name with its quotes or a bare null.
  const auto item = [&](const char* name, const char* effect) {
    content.Write(
        platform::Cat("templates/items/", name, ".json"),
        platform::Cat(R"({"name": ")", name, R"(", "components": [{"type": "ItemData", "ItemName": ")", name,
                      R"(", "ItemFPS": "views/)", name, R"("}]})"));
    content.Write(
        platform::Cat("templates/views/", name, ".json"),
        platform::Cat(R"({"name": ")", name, R"(View", "components": [{"type": "LivingTestView", "Effect": )",
                      effect, "}]}"));
  };
  item("bread", R"("effects/bread")");
  item("tonic", R"("effects/tonic")");
  item("smoke", R"("effects/smoke")");  // an effect without ApplyFood gives nothing
  item("stick", "null");
  content.Write("templates/managers/full.json",
                R"({"name": "Full", "components": [{"type": "ItemManager", "ItemsList":
                    ["items/bread", "items/tonic", "items/smoke", "items/stick"]}]})");
  content.Write("templates/managers/plain.json",
                R"({"name": "Plain", "components": [{"type": "ItemManager", "ItemsList":
                    ["items/smoke", "items/stick"]}]})");
  testing_support::TestWorld world(content.Path());

  struct Case {
    const char* manager;  // none: no catalogue
    uint8_t food, drink, health;
  };
  const Case cases[] = {
      {"managers/full", 30, 35, 40},
      {"managers/plain", 10, 10, 10},  // no effect at all: the effect's defaults
      {nullptr, 10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manager ? c.manager : "no catalogue");
    const quellan::ItemManager* items = nullptr;
    if (c.manager) {
      platform::SceneObject* object =
          world.Instantiate(c.manager, platform::Vector3::Zero(), platform::Quaternion::Identity());
      ASSERT_NE(object, nullptr);
      items = object->Get<quellan::ItemManager>();
    }
    const quellan::NeedAmounts largest = quellan::ApplyFood::LargestAmounts(items);
    EXPECT_EQ(largest.food, c.food);
    EXPECT_EQ(largest.drink, c.drink);
    EXPECT_EQ(largest.health, c.health);
  }
}

TEST(ApplyFood, FeedsTheCharacterAtItsRootOnceOrOnlyRemovesItself) {
  testing_support::TestWorld world;
  Survivor survivor(world);
  world.Frames(1);
  survivor.needs.Hungry = 40;
  survivor.needs.Water = 40;
  survivor.character.HP = 40;
  // The effect hangs two levels below the character, so the component has to climb to the root to
  // find the needs.
  platform::SceneObject& hand = world.CreateObject("Hand", &survivor.character.Transform());
  platform::SceneObject& effect = world.CreateObject("Effect", &hand.Transform());
  quellan::ApplyFood& food = effect.Add<quellan::ApplyFood>();
  food.FoodPlus = 30;
  food.DrinkPlus = 5;
  food.HealthPlus = 20;
  // This object is its own root and has no needs to feed, which leaves only the removal to check.
  platform::SceneObject& stray = world.CreateObject("Stray");
  const platform::Ref<quellan::ApplyFood> effectRef = &food, strayRef = &stray.Add<quellan::ApplyFood>();
  // More than one frame, to show a single serving: food given again in a later frame would go past
  // 70.
  world.Frames(3);
  EXPECT_EQ(survivor.needs.Hungry.Get(), 70);
  EXPECT_EQ(survivor.needs.Water.Get(), 45);
  EXPECT_EQ(survivor.character.HP.Get(), 60);
  EXPECT_FALSE(effectRef);
  EXPECT_FALSE(strayRef);
}

}  // namespace
