#pragma once
// Stand-ins the character tests attach: a hit finder that strikes a named object and counts its
// casts, an armour slot with a settable item, and content for a small networked arena.
#include <cstdint>
#include <string>

#include "game/characters/ArmorSlot.h"
#include "game/combat/HitFinder.h"
#include "game/items/ItemManager.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace testing_support {
class TempDirectory;
}

namespace character_testing {

class CountingHitFinder : public platform::Component, public quellan::HitFinder {
  QUELLAN_COMPONENT(CountingHitFinder, platform::Component)
  static void Describe(platform::TypeInfo<CountingHitFinder>& t);

  std::string TargetName;  // the object every cast strikes with "OnHit"; none: nothing is struck
  int casts = 0;
  uint8_t lastSeed = 0;

  bool ShootRay(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id,
                uint8_t team) override;
  bool Overlap(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage, float distance,
               float dot, int32_t id, uint8_t team) override;
  bool OverlapTest(platform::Vector3, platform::Vector3, uint8_t, float, float, int32_t, uint8_t) override {
    return false;
  }
  void CheckingRay(platform::Vector3, platform::Vector3) override {}
  void ActiveRay(platform::Vector3, platform::Vector3) override {}
  void ActiveLocalRay(platform::Vector3, platform::Vector3) override {}

 private:
  bool Strike(platform::Vector3 direction, uint8_t damage, int32_t id, uint8_t team);
};

class TestArmorSlot : public platform::Component, public quellan::ArmorSlot {
  QUELLAN_COMPONENT(TestArmorSlot, platform::Component)
  static void Describe(platform::TypeInfo<TestArmorSlot>& t);

  bool Equipped = false;
  float ArmorValue = 0;

  bool EquippedArmor(float& armor) const override {
    armor = ArmorValue;
    return Equipped;
  }
};

// A firearm's first-person view part with its shot numbers.
class TestFiringView : public platform::Component, public quellan::ItemManager::ViewLink {
  QUELLAN_COMPONENT(TestFiringView, platform::Component)
  static void Describe(platform::TypeInfo<TestFiringView>& t);

  uint8_t Damage = 10;
  void LinkItem(int32_t, const std::string&) override {}
  std::optional<quellan::ShotNumbers> Shot() const override {
    quellan::ShotNumbers shot;
    shot.damage = Damage;
    return shot;
  }
};

// levels/arena.json (hub, player manager, an item database whose one item, KV0, is a rifle whose
// shots deal 12, one spawn point at (10, 0, 5)), levels/lobby.json,
// templates/test/player.json (a player character with a counting hit finder),
// templates/test/zombie.json (a host-driven character with a dead body), templates/test/body.json.
void WriteArena(const testing_support::TempDirectory& folder);

}  // namespace character_testing
