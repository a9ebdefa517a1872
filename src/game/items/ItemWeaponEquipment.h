#pragma once
// ItemWeaponEquipment: a weapon worn on the body. Its action plays the shot sound and shows the
// muzzle effect at the effect point for two seconds. When it first runs it hands its hit sounds to
// the character it is attached to. Designer-set: MuzzleFX, SoundFire, DamageSound.
#include <vector>

#include "game/items/ItemEquipment.h"
#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"

namespace platform {
class SoundSource;
}

namespace quellan {

class CharacterSystem;

class ItemWeaponEquipment : public ItemEquipment {
  QUELLAN_COMPONENT(ItemWeaponEquipment, ItemEquipment)
  static void Describe(platform::TypeInfo<ItemWeaponEquipment>& t);

  static constexpr float kMuzzleFXLifeTime = 2;

  platform::Ref<CharacterSystem> character;
  platform::TemplateRef MuzzleFX;
  platform::Ref<platform::SoundSource> audioSource;
  platform::SoundAsset SoundFire;
  std::vector<platform::SoundAsset> DamageSound;

  void OnFirstRun() override;
  using ItemEquipment::Action;
  void Action() override;
};

}  // namespace quellan
