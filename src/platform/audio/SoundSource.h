#pragma once
// SoundSource: plays its clip once or looped, and one-shots that overlap it, with volume, pitch and
// a position in the world (SpatialBlend 1) or heard flat (0). A disabled source plays nothing and
// stops what it played. IsPlaying reports the main clip, not one-shots. Presentation state only.
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/content/AssetRef.h"
#include "platform/scene/Component.h"

namespace platform {

class SoundSource : public Component {
  QUELLAN_COMPONENT(SoundSource, Component)
  static void Describe(TypeInfo<SoundSource>& t);

  SoundAsset Clip;
  float Volume = 1;
  float Pitch = 1;
  bool Loop = false;
  float SpatialBlend = 0;  // 0: flat, 1: positioned (the value rounds to one of the two)
  float MinDistance = 1;
  float MaxDistance = 500;
  bool PlayOnCreate = false;  // plays each time the source is enabled

  void Play();
  void PlayOneShot(const SoundAsset& clip, float volumeScale = 1);
  void Stop();  // the main clip and every one-shot
  bool IsPlaying() const;

  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  // Called by the audio system once per frame and when the backend changes.
  void SyncVoices();
  void StopAll();

 private:
  VoiceSettings Settings(float volumeScale = 1) const;
  VoiceId voice_ = 0;
  std::vector<std::pair<VoiceId, float>> oneShots_;  // voice and its volume scale
};

}  // namespace platform
