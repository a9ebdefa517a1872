#pragma once
// Where sounds go: the sound device, or nowhere (headless). A voice is one playing clip.
#include <cstdint>

#include "platform/math/Vector3.h"

namespace platform {

class SoundClip;

using VoiceId = uint64_t;

struct VoiceSettings {
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool spatial = false;  // positioned in the world; otherwise heard at the listener
  Vector3 position;
  float minDistance = 1;
  float maxDistance = 500;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual VoiceId Play(const SoundClip& clip, const VoiceSettings& settings) = 0;
  virtual void Update(VoiceId voice, const VoiceSettings& settings) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up,
                           float volume) = 0;
  // Game time passed since the last call (the null backend ends voices by it).
  virtual void Advance(float seconds) {}
  // A clip is about to be released: drop whatever the device holds for it.
  virtual void Forget(const SoundClip& clip) {}
};

}  // namespace platform
