// The weapon views of the game's catalogue in a Farmer's hand, off the network: firing cadence,
// semi-automatic fire, the reload cycle against the inventory's ammunition, the ammunition line and
// the cartridges kept in the inventory entry.
#include <gtest/gtest.h>

#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/characters/FPSController.h"
#include "game/characters/MouseLock.h"
#include "game/combat/FPSWeaponEquipment.h"
#include "game/combat/HitRecorder.h"
#include "game/combat/WeaponRequestGate.h"
#include "game/core/GameManager.h"
#include "game/core/PlayRules.h"
#include "game/core/PlayerManager.h"
#include "game/core/PlayerView.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/net/GamePeers.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using quellan::CharacterInventory;
using quellan::FPSWeaponEquipment;

constexpr int32_t kPistol = 0, kRifle = 1, kShotgun = 2, kAmmo = 3, kAxe = 4;

class Weapon : public ::testing::Test {
 protected:
  Weapon() {
    testing_support::AddFloor(world_);
    platform::SceneObject* manager = world_.Instantiate("managers/item_manager", platform::Vector3::Zero(),
                                                        platform::Quaternion::Identity());
    auto& hub = quellan::Quellan::Of(world_);
    hub.itemManager = manager->Get<quellan::ItemManager>();
    // This device plays the Farmer, so its camera rig and the view in it run.
    hub.gameManager = &world_.CreateObject("Game").Add<quellan::GameManager>();
    hub.playerManager = &world_.CreateObject("PlayerManager").Add<quellan::PlayerManager>();
    platform::SceneObject* farmer =
        world_.Instantiate("characters/Farmer", platform::Vector3::Zero(), platform::Quaternion::Identity());
    farmer->Get<quellan::CharacterSystem>()->NetID = 1;
    world_.Frames(1);
    inventory_ = farmer->Get<CharacterInventory>();
    rig_ = farmer->Get<quellan::PlayerView>()->FPSCamera.Get();
    inventory_->RemoveAllItem();
  }

  // Takes the item in hand and lets the view's first FireRate pass.
  FPSWeaponEquipment& Hold(int32_t index, int32_t ammunition = 0) {
    inventory_->AddItemByIndex(index, 1, -1);
    if (ammunition > 0) inventory_->AddItemByIndex(kAmmo, ammunition, -1);
    world_.Frames(60);
    FPSWeaponEquipment* weapon = inventory_->FPSEquipment->Object().Get<FPSWeaponEquipment>();
    EXPECT_NE(weapon, nullptr);
    return *weapon;
  }
  int32_t AmmunitionLeft() const { return inventory_->GetItemNumByIndex(kAmmo); }
  // A box `metres` ahead along the player's aim.
  combat_testing::HitRecorder& Ahead(float metres) {
    const platform::Transform& aim = rig_->RayPointer->Transform();
    platform::SceneObject& object = world_.CreateObject("Target");
    object.Transform().SetPosition(aim.Position() + aim.Forward() * metres);
    auto& box = object.Add<platform::BoxCollider>();
    box.Size = platform::Vector3(0.4f, 0.4f, 0.4f);
    box.RefreshShape();
    platform::Physics::SyncTransforms();
    return object.Add<combat_testing::HitRecorder>();
  }

  testing_support::TestWorld world_{game_testing::GameContent()};
  CharacterInventory* inventory_ = nullptr;
  quellan::FPSCamera* rig_ = nullptr;
};

TEST_F(Weapon, ReloadArithmetic) {
  struct Case {
    const char* name;
    int32_t weapon, ammo, clipSize, ammunition;
    int32_t loaded, left, steps;
  };
  const Case cases[] = {
      {"a clip from fewer items than it holds", kRifle, 5, 30, 12, 17, 0, 1},
      {"cartridge by cartridge from the same", kRifle, 5, 1, 12, 17, 0, 12},
      {"a full clip from plenty", kRifle, 5, 30, 100, 30, 75, 1},
      {"the last item", kRifle, 28, 30, 1, 29, 0, 1},
      {"a shotgun's tube, one shell a step", kShotgun, 0, 1, 4, 4, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inventory_->RemoveAllItem();
    FPSWeaponEquipment& weapon = Hold(c.weapon, c.ammunition);
    weapon.ClipSize = c.clipSize;
    weapon.Ammo = c.ammo;
    world_.Frames(1);  // counts the ammunition (and, when empty, starts the reload itself)
    weapon.Reload();
    ASSERT_TRUE(weapon.reloading);
    int steps = 0;
    while (weapon.reloading && steps < 100) {
      weapon.ReloadComplete();  // what the reload animation's event calls
      ++steps;
    }
    EXPECT_EQ(weapon.Ammo, c.loaded);
    EXPECT_EQ(AmmunitionLeft(), c.left);
    EXPECT_EQ(steps, c.steps);
    // Out of items or full, the cycle is over: an empty weapon reloads itself again later.
    EXPECT_FALSE(weapon.reloading);
  }
}

TEST_F(Weapon, WithoutAmmunitionNoReloadStartsAndAnEmptyWeaponReloadsItselfOnceThereIsSome) {
  FPSWeaponEquipment& rifle = Hold(kRifle);
  rifle.Ammo = 0;
  world_.Frames(5);
  EXPECT_FALSE(rifle.reloading);
  rifle.Reload();
  EXPECT_FALSE(rifle.reloading);
  EXPECT_EQ(rifle.Info(), "0/0");
  inventory_->AddItemByIndex(kAmmo, 40, -1);
  world_.Frames(2);
  EXPECT_TRUE(rifle.reloading) << "the empty weapon starts its reload";
  EXPECT_EQ(rifle.Info(), "0/40");
  // The animation's event ends the cycle.
  world_.StepUntil([&] { return !rifle.reloading; }, 200);
  EXPECT_EQ(rifle.Ammo, 30);
  EXPECT_EQ(AmmunitionLeft(), 10);
  world_.Frames(1);
  EXPECT_EQ(rifle.Info(), "30/10");
}

TEST_F(Weapon, AutomaticFireKeepsItsRateAndASemiAutomaticNeedsARelease) {
  // Through the player's own controls: Fire1 held reaches the view's Trigger every frame.
  quellan::MouseLock::SetMouseLocked(true);
  platform::ScriptedInput& input = platform::Input::Of(world_).Script();
  FPSWeaponEquipment& rifle = Hold(kRifle);
  const float rate = rifle.FireRate;
  input.PressButton("Fire1");
  world_.Frames(50);  // one second of 20 ms frames: one shot per FireRate, rounded up to frames
  input.ReleaseButton("Fire1");
  world_.Frames(1);
  const int fired = 30 - rifle.Ammo;
  EXPECT_GE(fired, static_cast<int>(1.0f / (rate + 0.02f)));
  EXPECT_LE(fired, static_cast<int>(1.0f / rate));

  inventory_->RemoveAllItem();
  FPSWeaponEquipment& pistol = Hold(kPistol);
  ASSERT_FALSE(pistol.HoldFire);
  input.PressButton("Fire1");
  world_.Frames(50);
  EXPECT_EQ(pistol.Ammo, 11) << "held, it fires once";
  input.ReleaseButton("Fire1");
  world_.Frames(1);
  input.PressButton("Fire1");
  world_.Frames(1);
  EXPECT_EQ(pistol.Ammo, 10) << "released and pressed again";
  input.ReleaseButton("Fire1");
  world_.Frames(1);
  input.PressButton("Fire1");
  world_.Frames(1);
  EXPECT_EQ(pistol.Ammo, 10) << "a second press within FireRate fires nothing";
  input.ReleaseButton("Fire1");
}

TEST_F(Weapon, InfiniteAmmunitionNeverRunsOutAndSaysSo) {
  FPSWeaponEquipment& rifle = Hold(kRifle);
  rifle.InfinityAmmo = true;
  rifle.Ammo = 0;
  for (int frame = 0; frame < 20; ++frame) {
    rifle.Trigger();
    world_.Frames(1);
  }
  EXPECT_EQ(rifle.Ammo, 0);
  EXPECT_EQ(rifle.Info(), "Infinity");
  EXPECT_FALSE(rifle.reloading);
  EXPECT_EQ(FPSWeaponEquipment::AmmoText(false, 12, 90), "12/90");
}

TEST_F(Weapon, TheLoadedCartridgesStayWithTheInventoryEntry) {
  FPSWeaponEquipment& fresh = Hold(kRifle);
  EXPECT_EQ(fresh.Ammo, 30) << "never fired: the template's cartridges";
  for (int frame = 0; frame < 30 && fresh.Ammo > 27; ++frame) {
    fresh.Trigger();
    world_.Frames(1);
  }
  ASSERT_EQ(fresh.Ammo, 27);
  world_.Frames(1);
  quellan::ItemCollectorRef entry = inventory_->GetItemCollectorByItemIndex(kRifle);
  EXPECT_EQ(entry->NumTag, 27);
  inventory_->ToggleUseEquipped(entry);  // a new view of the same entry
  world_.Frames(1);
  EXPECT_EQ(inventory_->FPSEquipment->Object().Get<FPSWeaponEquipment>()->Ammo, 27);
}

TEST_F(Weapon, TheAxeSwingStrikesWhenItsAnimationReleasesItAndTheLookRayReachesWhatIsAhead) {
  FPSWeaponEquipment& axe = Hold(kAxe);
  ASSERT_TRUE(axe.OnAnimationEvent);
  combat_testing::HitRecorder& target = Ahead(1.2f);
  world_.Frames(1);
  EXPECT_GT(target.looks, 0) << "the player's look ray";
  axe.Trigger();
  axe.OnTriggerRelease();
  world_.Frames(5);
  EXPECT_TRUE(target.hits.empty()) << "the swing has not come down yet";
  world_.Frames(20);
  ASSERT_EQ(target.hits.size(), 1u);
  EXPECT_EQ(target.hits[0].Damage, axe.Damage);
  EXPECT_EQ(axe.Info(), "Infinity");
  // Out of reach, the same swing strikes nothing.
  combat_testing::HitRecorder& far = Ahead(axe.Distance + 1);
  target.Object().SetActive(false);
  world_.Frames(60);
  axe.Trigger();
  world_.Frames(30);
  EXPECT_TRUE(far.hits.empty());
}

TEST(WeaponSeed, TheSeedRangeFollowsTheSpreadMultiplierWithinAByte) {
  struct Case {
    float mult, draw;
    uint8_t seed;
  };
  for (const Case c :
       {Case{1, 0, 0}, Case{1, 1, 255}, Case{0.5f, 1, 127}, Case{2, 0.75f, 255}, Case{4, 1, 255}})
    EXPECT_EQ(FPSWeaponEquipment::SeedFor(c.mult, c.draw), c.seed) << c.mult << " x " << c.draw;
}

TEST(WeaponRequestCadence, ShotsBunchedByJitterPassButNotASustainedFasterRate) {
  const float rate = 0.1f;
  quellan::WeaponRequestGate honest;
  // An honest shooter every 0.1 s whose packets arrive in bunches of three.
  int refused = 0;
  for (int shot = 0; shot < 60; ++shot) {
    const float arrival = static_cast<float>(shot / 3) * 0.3f;
    if (!honest.PassCadence(arrival, rate)) ++refused;
  }
  EXPECT_EQ(refused, 0);
  // Twice the rate for two seconds: about half are refused.
  quellan::WeaponRequestGate forger;
  int passed = 0;
  for (int shot = 0; shot < 40; ++shot) passed += forger.PassCadence(static_cast<float>(shot) * 0.05f, rate);
  EXPECT_LE(passed, 20 + 1 + static_cast<int>(quellan::PlayRules::kFireJitterSeconds / rate));
  EXPECT_GE(passed, 20);
}

}  // namespace
