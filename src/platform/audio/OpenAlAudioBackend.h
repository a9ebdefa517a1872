#pragma once
// The sound device through OpenAL Soft. Create() fails (null) when no device can be opened, and the
// caller falls back to the null backend.
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"

namespace platform {

class OpenAlAudioBackend : public AudioBackend {
 public:
  static std::unique_ptr<OpenAlAudioBackend> Create(std::string& error);
  ~OpenAlAudioBackend() override;

  VoiceId Play(const SoundClip& clip, const VoiceSettings& settings) override;
  void Update(VoiceId voice, const VoiceSettings& settings) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up, float volume) override;
  void Advance(float seconds) override;
  void Forget(const SoundClip& clip) override;

 private:
  struct Device;
  explicit OpenAlAudioBackend(std::unique_ptr<Device> device);
  std::unique_ptr<Device> device_;
};

}  // namespace platform
