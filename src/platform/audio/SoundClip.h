#pragma once
// A decoded sound: 16-bit PCM samples, interleaved when stereo. Read from uncompressed WAV files
// (8- or 16-bit PCM, mono or stereo); anything else is refused with a reason.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SoundClip {
 public:
  // `name` is what the clip is known by (its content path).
  static std::shared_ptr<const SoundClip> LoadWav(const std::filesystem::path& file, std::string name,
                                                  std::string& error);
  static std::shared_ptr<const SoundClip> FromWavBytes(const std::vector<uint8_t>& bytes, std::string name,
                                                       std::string& error);

  const std::string& Name() const { return name_; }  // the content path ("sfx/shot")
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }
  const std::vector<int16_t>& Samples() const { return samples_; }
  size_t FrameCount() const { return channels_ ? samples_.size() / channels_ : 0; }
  float Duration() const { return sampleRate_ ? static_cast<float>(FrameCount()) / sampleRate_ : 0; }

 private:
  std::string name_;
  int channels_ = 0;
  int sampleRate_ = 0;
  std::vector<int16_t> samples_;
};

}  // namespace platform
