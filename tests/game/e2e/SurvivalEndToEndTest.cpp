// The survival loop in the real quellan processes on loopback (a dedicated host and two joined
// clients, driven through the developer console): one client picks up food and a rifle by the
// farmhouse with its use ray, eats, opens the front door and dies; the other finds its backpack
// and takes over what it carried.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/e2e/ConsolePeer.h"
#include "platform/core/Text.h"
#include "platform/math/Vector3.h"

namespace {

using game_testing::CharacterSelector;
using game_testing::ConsolePeer;
using platform::Vector3;

// Catalogue indices.
constexpr int kRifle = 1;
constexpr int kFood = 6;
// The front door's leaf, closed.
const Vector3 kDoorLeaf(-7.5f, 6.45f, 20.1f);
// Where to stand, from what to use: the leaf from the path in front of it; a thing on the ground from
// a metre off; a backpack from clear of the body that fell there. High enough to land on any slope,
// and more than one, for a spot whose ground lies too far below or that a placement missed.
const std::vector<Vector3> kBeforeDoor{{0, 0.5f, -1.5f}, {0.3f, 0.5f, -1.5f}};
const std::vector<Vector3> kBeside{{0, 1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, 1, 1}};
const std::vector<Vector3> kBesideBody{{-2, 1, 0}, {2, 1, 0}, {0, 1, -2}};
constexpr float kBackpackMiddle = 0.3f;
// Within the use ray's length of the eye, with room for the thing's own size.
constexpr float kUseReach = 2.7f;

std::string Argument(Vector3 v) {
  char text[96];
  std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f", v.x, v.y, v.z);
  return text;
}

int Number(const std::string& text) { return platform::ParseInt32(text).value_or(-1); }

int Count(ConsolePeer& peer, const std::string& character, int index) {
  return Number(
      peer.Value("call " + character + " CharacterInventory.GetItemNumByIndex " + std::to_string(index),
                 "GetItemNumByIndex -> [^\n]*"));
}

int Hungry(ConsolePeer& peer, const std::string& character) {
  return Number(peer.Get(character, "CharacterLiving.Hungry"));
}

// The host places the character at the first of the spots around `target` from which its eye is
// within reach of it.
bool StandBy(ConsolePeer& host, const std::string& character, Vector3 target,
             const std::vector<Vector3>& spots) {
  for (const Vector3& spot : spots) {
    if (!host.Place(character, target + spot)) continue;
    const std::optional<Vector3> feet = host.Where(character);
    if (feet && (*feet + Vector3(0, game_testing::kEyeHeight, 0) - target).Magnitude() < kUseReach)
      return true;
  }
  return false;
}

// The owner's use ray from its eye, as the host holds the character, at `target`.
void UseAt(ConsolePeer& owner, ConsolePeer& host, const std::string& character, Vector3 target) {
  const std::optional<Vector3> feet = host.Where(character);
  if (!feet) return;
  const Vector3 eye = *feet + Vector3(0, game_testing::kEyeHeight, 0);
  owner.Call(character, "CharacterSystem.Interactive", Argument(eye) + " " + Argument(target - eye));
}

// Where the host has an object, or nothing at once when it has none.
std::optional<Vector3> WhereIfAny(ConsolePeer& host, const std::string& selector) {
  const std::string line =
      host.Ask("get " + selector + " Transform.position", R"(position = [^\n]*|No object[^\n]*)");
  Vector3 at;
  if (std::sscanf(line.c_str(), "position = (%f, %f, %f)", &at.x, &at.y, &at.z) != 3) return std::nullopt;
  return at;
}

// The host's spawner makes items until one named `name` lies in the world (the HUD has objects of
// such names too); where the host has it.
std::optional<Vector3> SpawnedItem(ConsolePeer& host, const std::string& spawner, const std::string& name) {
  std::optional<Vector3> at;
  host.Until([&] {
    if ((at = WhereIfAny(host, name + "[ItemData.ItemName=" + name + "]"))) return true;
    host.Call(spawner, "ItemSpawner.Spawn");
    return false;
  });
  return at;
}

// The owner stands beside the item and uses it until its inventory holds more of it.
bool PickUp(ConsolePeer& owner, ConsolePeer& host, const std::string& character, Vector3 item, int index) {
  if (!StandBy(host, character, item, kBeside)) return false;
  const int before = Count(owner, character, index);
  UseAt(owner, host, character, item);
  return owner.Until([&] { return Count(owner, character, index) > before; }, 40);
}

TEST(SurvivalEndToEnd, APlayerLootsEatsOpensTheDoorAndDiesAndAnotherTakesItsBackpack) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  ConsolePeer host = ConsolePeer::Host();
  ASSERT_FALSE(host.Port().empty()) << host.Output();
  ConsolePeer looter = ConsolePeer::Join(host.Port());
  ConsolePeer finder = ConsolePeer::Join(host.Port());
  ASSERT_TRUE(host.Process().WaitForCount("Spawn player ", 2, 60)) << host.Output();
  const std::vector<ConsolePeer*> everyone{&host, &looter, &finder};
  const std::string looterId = looter.OwnId(), finderId = finder.OwnId();
  ASSERT_FALSE(looterId.empty()) << looter.Output();
  ASSERT_FALSE(finderId.empty()) << finder.Output();
  const std::string a = CharacterSelector(looterId), b = CharacterSelector(finderId);
  for (ConsolePeer* peer : everyone)
    ASSERT_TRUE(peer->Until([&] { return peer->Hp(a) == 100 && peer->Hp(b) == 100; }, 80)) << peer->Output();

  // Food from a supply spawner and a rifle from the gun spawner, through the use ray.
  const std::optional<Vector3> food = SpawnedItem(host, "SupplySpawnerHouseWest", "Food");
  ASSERT_TRUE(food) << "no food spawned\n" << host.Output();
  ASSERT_TRUE(PickUp(looter, host, a, *food, kFood)) << "food not picked up\n"
                                                     << host.Output() << looter.Output();
  const std::optional<Vector3> rifle = SpawnedItem(host, "GunSpawnerHouseEast", "Rifle");
  ASSERT_TRUE(rifle) << "no rifle spawned\n" << host.Output();
  ASSERT_TRUE(PickUp(looter, host, a, *rifle, kRifle)) << "rifle not picked up\n"
                                                       << host.Output() << looter.Output();

  // Eating raises hunger on the host and on the owner from where the host set it.
  const int lowered = 40;
  host.Set(a, "CharacterLiving.Hungry", std::to_string(lowered));
  ASSERT_TRUE(looter.Until([&] { return Hungry(looter, a) <= lowered; })) << "hunger not lowered\n"
                                                                          << looter.Output();
  looter.Call(a, "CharacterInventory.EquipItemByItemIndex", std::to_string(kFood));
  ASSERT_TRUE(looter.Until([&] { return looter.List("FoodView") > 0; })) << "no food in hand\n"
                                                                         << looter.Output();
  const bool ate = looter.Until(
      [&] {
        looter.Call("FoodView", "FPSItemUsing.Trigger");
        looter.Call("FoodView", "FPSItemUsing.OnTriggerRelease");
        return host.Until([&] { return Hungry(host, a) > lowered; }, 15);
      },
      8, 0.5);
  ASSERT_TRUE(ate) << "eating raised no hunger on the host\n" << host.Output() << looter.Output();
  EXPECT_TRUE(looter.Until([&] { return Hungry(looter, a) > lowered; })) << "no hunger rise on the owner\n"
                                                                         << looter.Output();

  // The front door opens for every peer.
  ASSERT_EQ(host.Get("Door", "DoorFrame.IsOpen"), "False") << host.Output();
  ASSERT_TRUE(StandBy(host, a, kDoorLeaf, kBeforeDoor)) << "not at the door\n" << host.Output();
  UseAt(looter, host, a, kDoorLeaf);
  for (ConsolePeer* peer : everyone)
    EXPECT_TRUE(peer->GetUntil("Door", "DoorFrame.IsOpen", "True")) << "door shut\n" << peer->Output();

  // Its death leaves a backpack with what it carried on every peer.
  const int carriedFood = Count(looter, a, kFood);
  ASSERT_GT(carriedFood, 0) << looter.Output();
  host.Call(a, "DamageManager.ApplyDamage", "255 (0,0,1) -1 0");
  for (ConsolePeer* peer : everyone) {
    EXPECT_TRUE(peer->Until([&] { return peer->Hp(a) == 0; })) << "not dead\n" << peer->Output();
    EXPECT_TRUE(peer->Until([&] { return peer->List("DroppedBackpack") == 1; }, 80)) << "no backpack\n"
                                                                                     << peer->Output();
  }
  const std::optional<Vector3> backpack = host.Where("DroppedBackpack");
  ASSERT_TRUE(backpack) << host.Output();

  // The other player takes it up and holds the food and the rifle.
  const int ownFood = Count(finder, b, kFood);
  ASSERT_EQ(Count(finder, b, kRifle), 0) << finder.Output();
  const Vector3 middle = *backpack + Vector3(0, kBackpackMiddle, 0);
  ASSERT_TRUE(StandBy(host, b, middle, kBesideBody)) << "not at the backpack\n" << host.Output();
  UseAt(finder, host, b, middle);
  EXPECT_TRUE(finder.Until([&] { return Count(finder, b, kRifle) == 1; }))
      << "no rifle from the backpack\n"
      << host.Output() << finder.Output();
  EXPECT_EQ(Count(finder, b, kFood), ownFood + carriedFood) << finder.Output();
  for (ConsolePeer* peer : everyone)
    EXPECT_TRUE(peer->Until([&] { return peer->List("DroppedBackpack") == 0; })) << "backpack stays\n"
                                                                                 << peer->Output();

  for (ConsolePeer* peer : {&finder, &looter, &host}) EXPECT_TRUE(peer->Quit()) << peer->Output();
}

}  // namespace
