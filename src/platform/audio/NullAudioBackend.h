#pragma once
// The headless backend: nothing is heard, but a voice plays for its clip's length (divided by the
// pitch) in game time, so sources report IsPlaying as they would with a device.
#include <unordered_map>

#include "platform/audio/AudioBackend.h"

namespace platform {

class NullAudioBackend : public AudioBackend {
 public:
  VoiceId Play(const SoundClip& clip, const VoiceSettings& settings) override;
  void Update(VoiceId voice, const VoiceSettings& settings) override;
  void Stop(VoiceId voice) override { voices_.erase(voice); }
  bool IsPlaying(VoiceId voice) const override { return voices_.contains(voice); }
  void SetListener(const Vector3&, const Vector3&, const Vector3&, float) override {}
  void Advance(float seconds) override;

 private:
  struct Voice {
    float length = 0;  // seconds of clip
    float played = 0;  // seconds of clip played
    float pitch = 1;
    bool loop = false;
  };
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
};

}  // namespace platform
