/*
 * Turns WAV bytes into 16-bit samples. LoadWav reads the file and hands its bytes to FromWavBytes,
 * which walks the chunks, checks the format and only then builds the clip. Each refusal returns
 * null with the reason in error, so callers never see a half-filled clip.
 */
#include "platform/audio/SoundClip.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// WAV numbers are little-endian: bytes 44 AC 00 00 (hex) give 44100. The top byte is cast first
// because shifting it as a signed int could overflow.
uint32_t Read32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Longer clips than this are a content mistake, not something to allocate for.
constexpr size_t kMaxWavBytes = 64u << 20;

}  // namespace

std::shared_ptr<const SoundClip> SoundClip::LoadWav(const std::filesystem::path& file, std::string name,
                                                    std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromWavBytes(bytes, std::move(name), error);
}

std::shared_ptr<const SoundClip> SoundClip::FromWavBytes(const std::vector<uint8_t>& bytes, std::string name,
                                                         std::string& error) {
  if (bytes.size() > kMaxWavBytes) {
    error = "too large";
    return nullptr;
  }
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return nullptr;
  }
  int format = 0, channels = 0, rate = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    const size_t size = Read32(chunk + 4);
    // The loop condition guarantees at + 8 fits, so this subtraction cannot wrap, and a huge size
    // cannot slip past as an overflowing sum would.
    if (size > bytes.size() - at - 8) {
      error = "truncated chunk";
      return nullptr;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = Read16(chunk + 8);
      channels = Read16(chunk + 10);
      rate = static_cast<int>(Read32(chunk + 12));
      bits = Read16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = size;
    }
    // A 5-byte chunk advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  // The values start at zero, so a file without a usable format chunk is refused here as well.
  if (format != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0 ||
      rate > 384000) {
    error = "only 8- or 16-bit PCM, mono or stereo, is supported";
    return nullptr;
  }
  if (!data) {
    error = "no sample data";
    return nullptr;
  }
  auto clip = std::make_shared<SoundClip>();
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->sampleRate_ = rate;
  const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
  // The division drops an incomplete last frame: 10 bytes of 16-bit stereo hold 2 whole frames of
  // 4 bytes, giving 4 samples.
  const size_t sampleCount = dataSize / frameBytes * channels;
  clip->samples_.resize(sampleCount);
  // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes
  // 32512.
  for (size_t i = 0; i < sampleCount; ++i)
    clip->samples_[i] = bits == 16 ? static_cast<int16_t>(Read16(data + i * 2))
                                   : static_cast<int16_t>((static_cast<int>(data[i]) - 128) << 8);
  return clip;
}

}  // namespace platform
