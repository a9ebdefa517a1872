#pragma once
// FPSWeaponEquipment: the first-person view of a firearm or a melee weapon. Owns the cartridges in
// the weapon, the fire timing, the reload cycle (a clip at once or cartridge by cartridge, taking
// ItemUsed from the owner's inventory), the shot's sound, muzzle flash, kick and local tracers, and
// turns each shot into one compact request (origin, direction, ItemIndex, seed) that every peer
// replays from this view's template: the cast numbers travel as Shot(), never in the request.
// The loaded cartridges live on in the inventory entry's NumTag while the weapon is put away.
// Designer-set: the weapon numbers, sounds and effects. Runtime state: timeTemp, Ammo, AmmoHave,
// reloading, spreadmult, animationSpeedTemp; presentation only, the host decides nothing from it.
// Callers test nothing first: without an owner, controller, sound source, animation controller or
// effect template the step that needs it is skipped.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/combat/FPSItemEquipment.h"
#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class AnimationController;
class SceneObject;
class SoundSource;
class Transform;
}  // namespace platform

namespace quellan {

class CharacterSystem;
class FPSController;
class ItemData;

class FPSWeaponEquipment : public FPSItemEquipment {
  QUELLAN_COMPONENT(FPSWeaponEquipment, FPSItemEquipment)
  static void Describe(platform::TypeInfo<FPSWeaponEquipment>& t);

  static constexpr float kMuzzleFXLifeTime = 2;
  static constexpr float kTracerOffset = 5;  // metres ahead of the aim pointer a tracer starts
  static constexpr float kSpreadUnit = 0.001f;
  static constexpr float kTracerLifeTime = 0.1f;

  platform::Ref<CharacterSystem> character;
  platform::Ref<FPSController> fpsController;
  float timeTemp = 0;              // time of the last accepted trigger pull
  platform::TemplateRef ItemUsed;  // the ammunition item; empty: no ammunition items needed
  bool InfinityAmmo = false;
  int32_t ClipSize = 30;  // most cartridges one reload step moves in
  uint8_t BulletNum = 1;  // pellets per shot; 0 counts as 1
  int32_t Ammo = 30;
  int32_t AmmoMax = 30;
  int32_t AmmoHave = 0;  // ItemUsed in the owner's inventory, counted every frame
  float AnimationSpeed = 1;
  bool OnAnimationEvent = false;  // the firing animation releases the shot (OnAction)
  int32_t UsingType = 0;
  bool HoldFire = true;  // false: one shot per press
  float FireRate = 0.09f;
  uint8_t Spread = 20;  // thousandths of a unit per axis
  uint8_t Damage = 10;
  platform::Vector2 KickPower;
  platform::Vector3 AimPosition{-0.082f, 0.06f, 0};
  uint8_t MaxPenetrate = 1;
  float Distance = 100;
  platform::SoundAsset SoundFire;
  platform::SoundAsset SoundReload;
  platform::SoundAsset SoundReloadComplete;
  std::vector<platform::SoundAsset> DamageSound;
  platform::TemplateRef MuzzleFX;
  platform::Ref<platform::SceneObject> MuzzlePoint;
  platform::TemplateRef ProjectileFX;
  float FOVZoom = 65;
  float SpreadZoomMult = 1;
  bool HideWhenZoom = false;
  float animationSpeedTemp = 1;
  bool reloading = false;
  float spreadmult = 1;

  void OnCreate() override;
  void OnFrame() override;

  void Trigger() override;
  void Trigger2() override;
  void Reload() override;
  void ReloadComplete() override;
  void OnAction() override;
  void SetCollectorSlot(std::shared_ptr<ItemCollector> collector) override;
  std::optional<ShotNumbers> Shot() const override;

  void Shoot();
  // The ammunition item's catalogue record, or null.
  ItemData* AmmunitionItem() const;
  // The shot seed for a spread multiplier and a uniform draw in [0, 1]: 0 shoots straight.
  static uint8_t SeedFor(float spreadMult, float draw);
  // The HUD line: "Infinity", or loaded "/" spare.
  static std::string AmmoText(bool infinity, int32_t ammo, int32_t ammoHave);

 private:
  // The view is drawn only for the player who looks through the owner's eyes.
  bool ShownHere() const;
  int32_t CountAmmunition() const;
  platform::Transform& ChooseMuzzlePoint();
  void ShowMuzzleFlash(platform::Transform& point);
  void ShowTracers(const platform::Transform* pointer);
  void PlayOnce(const platform::SoundAsset& clip);
  void SetAnimationSpeed(float speed);
  void FireAnimationTrigger(const std::string& name);

  platform::Ref<platform::AnimationController> animator_;
  platform::Ref<platform::SoundSource> audio_;
};

}  // namespace quellan
