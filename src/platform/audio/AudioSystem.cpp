/*
 * Keeps a World's loaded clips, play history, listeners and sources, and passes voice work to one
 * backend. A SoundSource asks Clip for its samples, then Play for a voice, and keeps the id it
 * gets back. Each Draw lets the backend retire ended voices, places the listener and then has the
 * sources refresh theirs. Voice ids mean something only to the backend that issued them, so
 * sources must drop theirs before the backend is replaced.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/OpenAlAudioBackend.h"
#include "platform/audio/SoundClip.h"
#include "platform/audio/SoundListener.h"
#include "platform/audio/SoundSource.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"

namespace platform {

AudioSystem::AudioSystem(World& world) : world_(world), backend_(std::make_unique<NullAudioBackend>()) {}

AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::Of(World& world) {
  if (auto* audio = world.FindService<AudioSystem>()) return *audio;
  return world.AddService<AudioSystem>(world);
}

void AudioSystem::UseDevice() {
  if (hasDevice_) return;
  std::string error;
  auto device = OpenAlAudioBackend::Create(error);
  if (!device) {
    Log::Warning(Cat("Audio: ", error, "; sounds are not heard"));
    return;
  }
  // Both backends number voices from 1, so an old id could name someone else's voice in the new
  // one. Sources let go of theirs while the old backend still exists.
  for (SoundSource* source : sources_) source->StopAll();
  backend_ = std::move(device);
  hasDevice_ = true;
}

std::shared_ptr<const SoundClip> AudioSystem::Clip(const SoundAsset& asset) {
  if (asset.Empty()) return nullptr;
  if (auto it = clips_.find(asset.path); it != clips_.end()) return it->second;
  std::shared_ptr<const SoundClip> clip;
  if (!world_.Content().AssetExists(AssetKind::Sound, asset.path)) {
    Log::Error(Cat("Sound '", asset.path, "' does not exist"));
  } else {
    std::string error;
    const auto file = world_.Content().AssetFile(AssetKind::Sound, asset.path);
    clip = SoundClip::LoadWav(file, asset.path, error);
    if (!clip) Log::Error(Cat("Sound '", asset.path, "' could not be loaded: ", error));
  }
  // A failed load is stored as null too, so later requests end at the lookup without reading the
  // file or logging again.
  clips_.emplace(asset.path, clip);
  return clip;
}

VoiceId AudioSystem::Play(const SoundClip& clip, const VoiceSettings& settings, const std::string& sourceName,
                          bool oneShot) {
  // Recorded before the backend is asked, so a play counts even when the backend returns 0 for
  // want of a voice.
  played_.push_back({clip.Name(), sourceName, settings.volume, settings.pitch, settings.loop, oneShot,
                     settings.spatial, settings.position, world_.Time().now});
  return backend_->Play(clip, settings);
}

size_t AudioSystem::PlayCount(std::string_view clip) const {
  return static_cast<size_t>(
      std::count_if(played_.begin(), played_.end(), [&](const PlayRecord& r) { return r.clip == clip; }));
}

void AudioSystem::SetMasterVolume(float volume) { masterVolume_ = std::clamp(volume, 0.0f, 1.0f); }

void AudioSystem::AddListener(SoundListener& listener) {
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
    listeners_.push_back(&listener);
}

void AudioSystem::RemoveListener(SoundListener& listener) { std::erase(listeners_, &listener); }

// The front entry is the one enabled earliest; when it is removed, the next in line takes over.
SoundListener* AudioSystem::ActiveListener() const {
  return listeners_.empty() ? nullptr : listeners_.front();
}

void AudioSystem::AddSource(SoundSource& source) {
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void AudioSystem::RemoveSource(SoundSource& source) { std::erase(sources_, &source); }

void AudioSystem::Draw() {
  // Advance runs before SyncVoices so that voices that have ended are already gone when the
  // sources check their ids.
  backend_->Advance(world_.Time().frameTime);
  if (listeners_.size() > 1 && !warnedListeners_) {
    Log::Warning(Cat("There are ", listeners_.size(), " sound listeners in the scene; the first one hears"));
    warnedListeners_ = true;
  }
  if (SoundListener* listener = ActiveListener()) {
    const auto& t = listener->Transform();
    backend_->SetListener(t.Position(), t.Forward(), t.Up(), masterVolume_ * listener->Volume);
  } else {
    backend_->SetListener(Vector3::Zero(), Vector3::Forward(), Vector3::Up(), masterVolume_);
  }
  for (SoundSource* source : sources_) source->SyncVoices();
}

void AudioSystem::Shutdown() {
  // Voices are stopped through the source list, so this must come before the list is cleared.
  for (SoundSource* source : sources_) source->StopAll();
  sources_.clear();
  listeners_.clear();
}

}  // namespace platform
