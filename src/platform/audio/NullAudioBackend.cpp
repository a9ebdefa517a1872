/*
 * Simulates playback by counting clip seconds per voice; Play adds an entry, Advance ages and
 * erases it, and an id counts as playing while its entry exists.
 */
#include "platform/audio/NullAudioBackend.h"

#include <iterator>

#include "platform/audio/SoundClip.h"

namespace platform {

VoiceId NullAudioBackend::Play(const SoundClip& clip, const VoiceSettings& settings) {
  const VoiceId id = next_++;
  voices_[id] = Voice{clip.Duration(), 0, settings.pitch, settings.loop};
  return id;
}

void NullAudioBackend::Update(VoiceId voice, const VoiceSettings& settings) {
  if (auto it = voices_.find(voice); it != voices_.end()) {
    it->second.pitch = settings.pitch;
    it->second.loop = settings.loop;
  }
}

void NullAudioBackend::Advance(float seconds) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& voice = it->second;
    // At pitch 2, half a second adds one clip second. Zero or negative pitch adds nothing, so the
    // voice stays until stopped.
    voice.played += seconds * (voice.pitch > 0 ? voice.pitch : 0);
    it = !voice.loop && voice.played >= voice.length ? voices_.erase(it) : std::next(it);
  }
}

}  // namespace platform
