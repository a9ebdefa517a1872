/*
 * Plays clips through OpenAL, with one source per voice and one buffer per clip, shared by the
 * voices that play it. Create opens the device and its context before a backend exists, so the
 * other methods can count on a current context. Play makes a source and Update sets its
 * properties; Advance must be called regularly to delete the sources that have run out. Device
 * owns the OpenAL objects and frees them in its destructor.
 */
#include "platform/audio/OpenAlAudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <unordered_map>
#include <vector>

#include "platform/audio/SoundClip.h"

namespace platform {
namespace {

// OpenAL is right-handed; the engine's +Z forward becomes -Z.
void SetPosition(ALuint source, const Vector3& p) { alSource3f(source, AL_POSITION, p.x, p.y, -p.z); }

}  // namespace

struct OpenAlAudioBackend::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::unordered_map<const SoundClip*, ALuint> buffers;
  std::unordered_map<VoiceId, ALuint> voices;
  VoiceId next = 1;

  // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still uses,
  // and the context is made non-current before it is destroyed. The null checks let a Device from
  // a failed Create be cleaned up here too.
  ~Device() {
    for (auto& [id, source] : voices) {
      alSourceStop(source);
      alDeleteSources(1, &source);
    }
    for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }

  // Uploads a clip on first use. The cache key is the clip's address, so Forget has to drop the
  // entry before another clip can occupy that address.
  ALuint Buffer(const SoundClip& clip) {
    if (auto it = buffers.find(&clip); it != buffers.end()) return it->second;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // The size is in bytes over all channels: 1000 stereo frames are 2000 samples, or 4000 bytes.
    alBufferData(buffer, clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.Samples().data(),
                 static_cast<ALsizei>(clip.Samples().size() * sizeof(int16_t)), clip.SampleRate());
    buffers[&clip] = buffer;
    return buffer;
  }
};

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::Create(std::string& error) {
  auto device = std::make_unique<Device>();
  device->device = alcOpenDevice(nullptr);
  if (!device->device) {
    error = "no sound device";
    return nullptr;
  }
  device->context = alcCreateContext(device->device, nullptr);
  if (!device->context || !alcMakeContextCurrent(device->context)) {
    error = "the sound device refused a context";
    return nullptr;
  }
  // Gain falls in a straight line from minDistance to maxDistance. With 1 and 500, a source 250.5
  // away is heard at half gain.
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  return std::unique_ptr<OpenAlAudioBackend>(new OpenAlAudioBackend(std::move(device)));
}

OpenAlAudioBackend::OpenAlAudioBackend(std::unique_ptr<Device> device) : device_(std::move(device)) {}
OpenAlAudioBackend::~OpenAlAudioBackend() = default;

VoiceId OpenAlAudioBackend::Play(const SoundClip& clip, const VoiceSettings& settings) {
  ALuint source = 0;
  alGenSources(1, &source);
  // A device has a limited number of sources; 0 tells the caller that no voice was made.
  if (alGetError() != AL_NO_ERROR) return 0;
  alSourcei(source, AL_BUFFER, static_cast<ALint>(device_->Buffer(clip)));
  const VoiceId id = device_->next++;
  device_->voices[id] = source;
  // Settings are applied before the start, so the first samples are not heard at OpenAL's default
  // gain and position.
  Update(id, settings);
  alSourcePlay(source);
  return id;
}

void OpenAlAudioBackend::Update(VoiceId voice, const VoiceSettings& settings) {
  auto it = device_->voices.find(voice);
  if (it == device_->voices.end()) return;
  const ALuint source = it->second;
  alSourcef(source, AL_GAIN, settings.volume);
  // OpenAL accepts only positive pitch, so zero and negative values become 0.01.
  alSourcef(source, AL_PITCH, settings.pitch > 0.01f ? settings.pitch : 0.01f);
  alSourcei(source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
  // A flat sound is placed relative to the listener at offset zero, so it follows the listener and
  // distance does not weaken it.
  alSourcei(source, AL_SOURCE_RELATIVE, settings.spatial ? AL_FALSE : AL_TRUE);
  alSourcef(source, AL_REFERENCE_DISTANCE, settings.minDistance);
  alSourcef(source, AL_MAX_DISTANCE, settings.maxDistance);
  if (settings.spatial)
    SetPosition(source, settings.position);
  else
    alSource3f(source, AL_POSITION, 0, 0, 0);
}

void OpenAlAudioBackend::Stop(VoiceId voice) {
  auto it = device_->voices.find(voice);
  if (it == device_->voices.end()) return;
  alSourceStop(it->second);
  alDeleteSources(1, &it->second);
  device_->voices.erase(it);
}

bool OpenAlAudioBackend::IsPlaying(VoiceId voice) const {
  auto it = device_->voices.find(voice);
  if (it == device_->voices.end()) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(it->second, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void OpenAlAudioBackend::SetListener(const Vector3& position, const Vector3& forward, const Vector3& up,
                                     float volume) {
  alListener3f(AL_POSITION, position.x, position.y, -position.z);
  // Directions need the same z flip as positions, or left and right would swap. Forward (0, 0, 1)
  // becomes (0, 0, -1).
  const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, volume);
}

void OpenAlAudioBackend::Advance(float) {
  // Finished voices give their sources back.
  std::vector<VoiceId> finished;
  // Ids are collected first because Stop erases from the map this loop walks.
  for (auto& [id, source] : device_->voices) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) finished.push_back(id);
  }
  for (VoiceId id : finished) Stop(id);
}

void OpenAlAudioBackend::Forget(const SoundClip& clip) {
  auto it = device_->buffers.find(&clip);
  if (it == device_->buffers.end()) return;
  // Sources still using the buffer must stop first or the delete fails.
  std::vector<VoiceId> users;
  for (auto& [id, source] : device_->voices) {
    ALint buffer = 0;
    alGetSourcei(source, AL_BUFFER, &buffer);
    if (static_cast<ALuint>(buffer) == it->second) users.push_back(id);
  }
  for (VoiceId id : users) Stop(id);
  alDeleteBuffers(1, &it->second);
  device_->buffers.erase(it);
}

}  // namespace platform
