/*
 * Connects an attachment to its sound source and its character, then plays fire clips through that
 * source. Start fills the references that the caller keeps and later hands to PlayFire.
 */
#include "game/items/AttachmentSounds.h"

#include "game/characters/CharacterSystem.h"
#include "platform/audio/SoundSource.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

void AttachmentSounds::Start(platform::Component& part, const std::vector<platform::SoundAsset>& damageSound,
                             platform::Ref<platform::SoundSource>& source,
                             platform::Ref<CharacterSystem>& character) {
  source = part.Get<platform::SoundSource>();
  character = part.Transform().Root().Object().Get<CharacterSystem>();
  // Replaces the character's whole list instead of adding to it; a root without a CharacterSystem
  // is skipped.
  if (CharacterSystem* owner = character.Get()) owner->DamageSound = damageSound;
}

void AttachmentSounds::PlayFire(const platform::Ref<platform::SoundSource>& source,
                                const platform::SoundAsset& clip) {
  platform::SoundSource* player = source.Get();
  if (player && !clip.Empty() && player->Enabled()) player->PlayOneShot(clip);
}

}  // namespace quellan
