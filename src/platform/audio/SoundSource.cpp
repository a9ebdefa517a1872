/*
 * Turns a component's fields into voices and keeps those voices in step with the object. Play and
 * PlayOneShot fetch the clip and start a voice through AudioSystem; SyncVoices later pushes the
 * current fields and position to it, or forgets it once it has ended. The main clip has a single
 * voice, while one-shots pile up in a list with their own volume scales. Sources register when
 * enabled and leave the list when disabled.
 */
#include "platform/audio/SoundSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundClip.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(SoundSource)

void SoundSource::Describe(TypeInfo<SoundSource>& t) {
  t.Field("Clip", &SoundSource::Clip);
  t.Field("Volume", &SoundSource::Volume);
  t.Field("Pitch", &SoundSource::Pitch);
  t.Field("Loop", &SoundSource::Loop);
  t.Field("SpatialBlend", &SoundSource::SpatialBlend);
  t.Field("MinDistance", &SoundSource::MinDistance);
  t.Field("MaxDistance", &SoundSource::MaxDistance);
  t.Field("PlayOnCreate", &SoundSource::PlayOnCreate);
  t.Method("Play", &SoundSource::Play);
  t.Method("Stop", &SoundSource::Stop);
  t.Method("IsPlaying", &SoundSource::IsPlaying);
}

VoiceSettings SoundSource::Settings(float volumeScale) const {
  VoiceSettings settings;
  settings.volume = Volume * volumeScale;
  settings.pitch = Pitch;
  settings.loop = Loop;
  settings.spatial = SpatialBlend >= 0.5f;
  settings.position = Transform().Position();
  settings.minDistance = MinDistance;
  settings.maxDistance = MaxDistance;
  return settings;
}

void SoundSource::Play() {
  if (!IsActiveAndEnabled()) {
    Log::Warning(Cat("Sound source on '", Object().Name(), "' is disabled and cannot play"));
    return;
  }
  AudioSystem& audio = AudioSystem::Of(Object().OwnerWorld());
  // The clip is fetched before the old voice is stopped, so a missing clip leaves the current
  // sound running.
  auto clip = audio.Clip(Clip);
  if (!clip) return;
  if (voice_) audio.Stop(voice_);
  voice_ = audio.Play(*clip, Settings(), Object().Name(), false);
}

void SoundSource::PlayOneShot(const SoundAsset& asset, float volumeScale) {
  if (!IsActiveAndEnabled()) {
    Log::Warning(Cat("Sound source on '", Object().Name(), "' is disabled and cannot play"));
    return;
  }
  AudioSystem& audio = AudioSystem::Of(Object().OwnerWorld());
  auto clip = audio.Clip(asset);
  if (!clip) return;
  VoiceSettings settings = Settings(volumeScale);
  // A looping one-shot would not end by itself, so Loop is overridden here and again in
  // SyncVoices.
  settings.loop = false;
  // The scale is kept with the id so later Volume changes still combine with it: Volume 0.5 and
  // scale 0.8 give 0.4. An id of 0 means no voice and is not stored.
  if (VoiceId id = audio.Play(*clip, settings, Object().Name(), true))
    oneShots_.emplace_back(id, volumeScale);
}

void SoundSource::Stop() { StopAll(); }

// Clears the ids after stopping them, so repeated calls, as from OnDisabled and then OnDestroyed,
// find nothing left to stop.
void SoundSource::StopAll() {
  auto* audio = Object().OwnerWorld().FindService<AudioSystem>();
  if (!audio) return;
  if (voice_) audio->Stop(voice_);
  for (auto& [id, scale] : oneShots_) audio->Stop(id);
  voice_ = 0;
  oneShots_.clear();
}

bool SoundSource::IsPlaying() const {
  auto* audio = Object().OwnerWorld().FindService<AudioSystem>();
  return audio && audio->IsPlaying(voice_);
}

void SoundSource::OnEnabled() {
  // Registered before playing, so the new voice belongs to a source that Draw and UseDevice can
  // reach.
  AudioSystem::Of(Object().OwnerWorld()).AddSource(*this);
  if (PlayOnCreate) Play();
}

void SoundSource::OnDisabled() {
  StopAll();
  // The audio system holds a plain pointer to this source, so it has to be removed before the
  // object goes away.
  if (auto* audio = Object().OwnerWorld().FindService<AudioSystem>()) audio->RemoveSource(*this);
}

void SoundSource::OnDestroyed() { StopAll(); }

void SoundSource::SyncVoices() {
  auto* audio = Object().OwnerWorld().FindService<AudioSystem>();
  if (!audio) return;
  if (voice_) {
    if (audio->IsPlaying(voice_))
      audio->Update(voice_, Settings());
    else
      voice_ = 0;
  }
  // Drops ended one-shots and refreshes the rest in a single pass; returning true removes the
  // entry.
  std::erase_if(oneShots_, [&](const auto& shot) {
    if (!audio->IsPlaying(shot.first)) return true;
    VoiceSettings settings = Settings(shot.second);
    settings.loop = false;
    audio->Update(shot.first, settings);
    return false;
  });
}

}  // namespace platform
