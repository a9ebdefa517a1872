/*
 * Plays a worn weapon's shot sound and places a short-lived muzzle effect in the world. OnFirstRun
 * passes audioSource to the shared sound helper before Action plays through it.
 */
#include "game/items/ItemWeaponEquipment.h"

#include "game/characters/CharacterSystem.h"
#include "game/items/AttachmentSounds.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

QUELLAN_REGISTER(ItemWeaponEquipment)

void ItemWeaponEquipment::Describe(platform::TypeInfo<ItemWeaponEquipment>& t) {
  t.Field("MuzzleFX", &ItemWeaponEquipment::MuzzleFX);
  t.Field("SoundFire", &ItemWeaponEquipment::SoundFire);
  t.Field("DamageSound", &ItemWeaponEquipment::DamageSound);
}

void ItemWeaponEquipment::OnFirstRun() {
  AttachmentSounds::Start(*this, DamageSound, audioSource, character);
}

void ItemWeaponEquipment::Action() {
  AttachmentSounds::PlayFire(audioSource, SoundFire);
  // Tested after the sound, so a weapon without an effect is still heard.
  if (MuzzleFX.Empty()) return;
  const platform::SceneObject* point = EffectPoint.Get();
  // Without an effect point the weapon's own position serves; the rotation is the weapon's in both
  // cases.
  const platform::Vector3 at = point ? point->Transform().Position() : Transform().Position();
  platform::World& world = Object().OwnerWorld();
  if (platform::SceneObject* effect = world.Instantiate(MuzzleFX, at, Transform().Rotation()))
    world.Destroy(*effect, kMuzzleFXLifeTime);
}

}  // namespace quellan
