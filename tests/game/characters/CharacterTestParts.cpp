/*
 * Replaces real hit detection and item content with predictable parts for the character tests. A
 * cast ignores geometry: it is counted, then a damage package goes straight to the object named by
 * TargetName, so tests can compare casts and health on every peer. WriteArena supplies the levels
 * and templates in which these parts are attached by their type names, and it must run before a
 * world loads that content. The described fields are the ones content can set.
 */
#include "game/characters/CharacterTestParts.h"

#include "game/characters/DamagePackage.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace character_testing {

QUELLAN_REGISTER(CountingHitFinder)
void CountingHitFinder::Describe(platform::TypeInfo<CountingHitFinder>& t) {
  t.Field("TargetName", &CountingHitFinder::TargetName);
}

bool CountingHitFinder::Strike(platform::Vector3 direction, uint8_t damage, int32_t id, uint8_t team) {
  // Counted before the target is looked up, so a cast that strikes nothing still shows in the
  // total.
  ++casts;
  // The search covers the world that owns this component, so on each peer a cast strikes that
  // peer's copy. An empty or unknown name gives null and the cast reports a miss.
  platform::SceneObject* target = TargetName.empty() ? nullptr : Object().OwnerWorld().FindByName(TargetName);
  if (!target) return false;
  quellan::DamagePackage pack;
  pack.Position = target->Transform().Position();
  pack.Direction = direction;
  pack.Damage = damage;
  pack.ID = id;
  pack.Team = team;
  // Counts as a hit only if Send reports a number above zero for the message.
  return target->Send("OnHit", pack) > 0;
}

bool CountingHitFinder::ShootRay(platform::Vector3, platform::Vector3 direction, uint8_t, uint8_t,
                                 uint8_t seed, uint8_t damage, float, uint8_t, int32_t id, uint8_t team) {
  // Kept so that tests can check that every peer cast with the same seed. Overlap has no seed and
  // leaves the last one in place.
  lastSeed = seed;
  return Strike(direction, damage, id, team);
}

bool CountingHitFinder::Overlap(platform::Vector3, platform::Vector3 direction, uint8_t damage, float, float,
                                int32_t id, uint8_t team) {
  return Strike(direction, damage, id, team);
}

QUELLAN_REGISTER(TestFiringView)
void TestFiringView::Describe(platform::TypeInfo<TestFiringView>& t) {
  // Lets the rifle's view template replace the default of 10 with 12, which proves that a shot
  // uses the content's number.
  t.Field("Damage", &TestFiringView::Damage);
}

QUELLAN_REGISTER(TestArmorSlot)
void TestArmorSlot::Describe(platform::TypeInfo<TestArmorSlot>& t) {
  t.Field("Equipped", &TestArmorSlot::Equipped);
  t.Field("ArmorValue", &TestArmorSlot::ArmorValue);
}

void WriteArena(const testing_support::TempDirectory& folder) {
  folder.Write("levels/lobby.json", R"({"settings": {}, "objects": [{"name": "Lobby"}]})");
  folder.Write("levels/arena.json", R"({"settings": {}, "objects": [
    {"name": "Hub", "components": [{"type": "QuellanManager"}, {"type": "PlayerManager"}]},
    {"name": "Items", "components": [{"type": "ItemManager", "ItemsList": ["test/rifle"]}]},
    {"name": "Spawn", "transform": {"position": [10, 0, 5]}, "components": [{"type": "PlayerSpawner", "Index": 0}]}
  ]})");
  folder.Write("templates/test/player.json", R"({"name": "Player", "components": [
    {"type": "NetIdentity"},
    {"type": "PlayerCharacter", "DestroyOnDead": false},
    {"type": "CountingHitFinder"},
    {"type": "CharacterInventory"}
  ], "children": [{"name": "Model"}, {"name": "Hand", "components": [{"type": "ItemSticker", "equipType": 1}]}]})");
  // The zombie stays after death because DestroyOnDead is off, so tests can inspect the dead copy.
  // HitMark on the root is what turns a cast's "OnHit" into damage.
  folder.Write("templates/test/zombie.json", R"({"name": "Zombie", "components": [
    {"type": "NetIdentity"},
    {"type": "HumanCharacter", "HP": 30, "HPmax": 30, "DeadReplacement": {"template": "test/body"}, "DestroyOnDead": false},
    {"type": "HitMark"}
  ], "children": [{"name": "Model", "transform": {"position": [0, 1, 0]}}]})");
  // The arena's item list names this template, and its ItemFPS names the view that holds the shot
  // damage.
  folder.Write("templates/test/rifle.json", R"({"name": "Rifle", "components": [
    {"type": "NetIdentity"}, {"type": "ItemData", "ItemName": "Rifle", "ItemFPS": "test/rifle_view"}]})");
  folder.Write("templates/test/rifle_view.json",
               R"({"name": "RifleView", "components": [{"type": "TestFiringView", "Damage": 12}]})");
  // Named differently from the zombie, so that a search by name finds the body alone.
  folder.Write("templates/test/body.json", R"({"name": "ZombieBody", "children": [{"name": "Model"}]})");
}

}  // namespace character_testing
