#pragma once
// ItemToggleEquipment: an attachment whose action switches an object (a torch's light) to IsActive
// with a sound. When it first runs it hands its hit sounds to the character it is attached to.
// Designer-set: ItemToggle, IsActive, SoundFire, DamageSound.
#include <vector>

#include "game/items/ItemEquipment.h"
#include "platform/content/AssetRef.h"

namespace platform {
class SoundSource;
}

namespace quellan {

class CharacterSystem;

class ItemToggleEquipment : public ItemEquipment {
  QUELLAN_COMPONENT(ItemToggleEquipment, ItemEquipment)
  static void Describe(platform::TypeInfo<ItemToggleEquipment>& t);

  platform::Ref<CharacterSystem> character;
  platform::Ref<platform::SceneObject> ItemToggle;
  bool IsActive = false;
  platform::Ref<platform::SoundSource> audioSource;
  platform::SoundAsset SoundFire;
  std::vector<platform::SoundAsset> DamageSound;

  void OnFirstRun() override;
  using ItemEquipment::Action;
  void Action() override;
};

}  // namespace quellan
