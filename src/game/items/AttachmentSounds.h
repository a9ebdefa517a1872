#pragma once
// AttachmentSounds: what both sounding attachment kinds share when they first run. They find their
// own sound source and hand their hit sounds to the character at the root of their hierarchy, so a
// character plays the hit sounds of the attachment that started last.
#include <vector>

#include "platform/content/AssetRef.h"
#include "platform/scene/Ref.h"

namespace platform {
class Component;
class SoundSource;
}  // namespace platform

namespace quellan {

class CharacterSystem;

class AttachmentSounds {
 public:
  // Fills `source` and `character` from `part`'s object and root; gives the character `damageSound`.
  static void Start(platform::Component& part, const std::vector<platform::SoundAsset>& damageSound,
                    platform::Ref<platform::SoundSource>& source, platform::Ref<CharacterSystem>& character);
  // Plays `clip` once when the source and the clip exist and the source is enabled.
  static void PlayFire(const platform::Ref<platform::SoundSource>& source, const platform::SoundAsset& clip);
};

}  // namespace quellan
