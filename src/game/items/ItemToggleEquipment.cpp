/*
 * Plays a sound and sets a linked object's active state when the attachment is used. OnFirstRun
 * passes audioSource to the shared sound helper before Action plays through it.
 */
#include "game/items/ItemToggleEquipment.h"

#include "game/characters/CharacterSystem.h"
#include "game/items/AttachmentSounds.h"
#include "platform/audio/SoundSource.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

QUELLAN_REGISTER(ItemToggleEquipment)

void ItemToggleEquipment::Describe(platform::TypeInfo<ItemToggleEquipment>& t) {
  t.Field("ItemToggle", &ItemToggleEquipment::ItemToggle);
  t.Field("IsActive", &ItemToggleEquipment::IsActive);
  t.Field("SoundFire", &ItemToggleEquipment::SoundFire);
  t.Field("DamageSound", &ItemToggleEquipment::DamageSound);
}

void ItemToggleEquipment::OnFirstRun() {
  AttachmentSounds::Start(*this, DamageSound, audioSource, character);
}

void ItemToggleEquipment::Action() {
  AttachmentSounds::PlayFire(audioSource, SoundFire);
  // Sets a fixed state and does not flip it: with IsActive false, a second action leaves the
  // object off.
  if (platform::SceneObject* toggled = ItemToggle.Get()) toggled->SetActive(IsActive);
}

}  // namespace quellan
