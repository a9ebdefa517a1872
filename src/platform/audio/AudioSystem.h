#pragma once
// Audio: the World's clips, voices and listener. The client plays through the sound device; a
// headless World (or one without a device) uses the null backend. Every play is recorded, so tests
// can read what would have been heard: AudioSystem::Of(world).Played().
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/content/AssetRef.h"
#include "platform/core/WorldService.h"
#include "platform/math/Vector3.h"

namespace platform {

class SoundClip;
class SoundListener;
class SoundSource;
class World;

struct PlayRecord {
  std::string clip;    // content path of the clip
  std::string source;  // name of the playing object
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
  bool spatial = false;
  Vector3 position;
  float time = 0;  // game time of the play
};

class AudioSystem : public WorldService {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;
  static AudioSystem& Of(World& world);

  // Opens the sound device; falls back to the null backend (with a warning) when there is none.
  void UseDevice();
  bool HasDevice() const { return hasDevice_; }

  // Loaded once per path; null (reason logged once) when the asset is missing or unreadable.
  std::shared_ptr<const SoundClip> Clip(const SoundAsset& asset);

  VoiceId Play(const SoundClip& clip, const VoiceSettings& settings, const std::string& sourceName,
               bool oneShot);
  void Update(VoiceId voice, const VoiceSettings& settings) { backend_->Update(voice, settings); }
  void Stop(VoiceId voice) { backend_->Stop(voice); }
  bool IsPlaying(VoiceId voice) const { return voice != 0 && backend_->IsPlaying(voice); }

  const std::vector<PlayRecord>& Played() const { return played_; }
  size_t PlayCount(std::string_view clip) const;
  void ClearPlayed() { played_.clear(); }

  float MasterVolume() const { return masterVolume_; }
  void SetMasterVolume(float volume);

  void AddListener(SoundListener& listener);
  void RemoveListener(SoundListener& listener);
  SoundListener* ActiveListener() const;
  void AddSource(SoundSource& source);
  void RemoveSource(SoundSource& source);

  void Draw() override;  // after the poses: listener and moving sources follow their objects
  void Shutdown() override;

 private:
  World& world_;
  std::unique_ptr<AudioBackend> backend_;
  bool hasDevice_ = false;
  std::map<std::string, std::shared_ptr<const SoundClip>, std::less<>> clips_;
  std::vector<PlayRecord> played_;
  std::vector<SoundListener*> listeners_;
  std::vector<SoundSource*> sources_;
  float masterVolume_ = 1;
  bool warnedListeners_ = false;
};

}  // namespace platform
