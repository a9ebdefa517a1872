/*
 * Plays sounds through a backend that records each play instead of needing a device, and checks
 * the WAV decoder on bytes built in memory. The fixture writes two short generated clips into a
 * temporary content folder and opens a world on it. A play request goes from a source component to
 * the world's audio system, whose list of plays the tests read back. Playing time advances only as
 * the world is stepped, so clip lengths, pitch and step sizes together decide when a sound ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundClip.h"
#include "platform/audio/SoundSource.h"
#include "support/TestWorld.h"

namespace {

using platform::AudioSystem;
using platform::SoundSource;
using testing_support::TempDirectory;
using testing_support::TestWorld;

// WAV fields are little-endian, so the lowest byte goes first whatever the host's byte order: 1000
// (0x3E8) is written as E8 03 00 00.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// A WAV of `frames` silent frames.
std::string Wav(int format, int channels, int rate, int bits, int frames) {
  // 8-bit PCM is unsigned with its midpoint at 0x80, while 16-bit PCM is signed around 0, so
  // silence needs a different fill byte.
  std::string data(static_cast<size_t>(frames) * channels * (bits / 8), bits == 8 ? '\x80' : '\0');
  std::string wav = "RIFF";
  // The RIFF size counts everything after itself: 4 for WAVE, 8 + 16 for the fmt chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  Put32(wav, static_cast<uint32_t>(36 + data.size()));
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, static_cast<uint16_t>(format));
  Put16(wav, static_cast<uint16_t>(channels));
  Put32(wav, static_cast<uint32_t>(rate));
  // Bytes per second, then bytes per frame: 1000 Hz mono at 16 bits gives 2000 and 2.
  Put32(wav, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(wav, static_cast<uint16_t>(channels * bits / 8));
  Put16(wav, static_cast<uint16_t>(bits));
  wav += "data";
  Put32(wav, static_cast<uint32_t>(data.size()));
  return wav + data;
}

struct AudioFixture : ::testing::Test {
  AudioFixture() {
    content.Write("sounds/sfx/shot.wav", Wav(1, 1, 1000, 16, 100));  // 0.1 s
    content.Write("sounds/ambient/hum.wav", Wav(1, 2, 1000, 8, 500));
  }
  SoundSource& Source(const std::string& clip) {
    auto& object = world.CreateObject("Gun");
    object.Transform().SetPosition({1, 2, 3});
    auto& source = object.Add<SoundSource>();
    source.Clip = {clip};
    return source;
  }
  // Must stay declared before world, which is built from its path; members are also destroyed in
  // reverse, so the folder outlives the world.
  TempDirectory content;
  TestWorld world{content.Path()};
};

TEST_F(AudioFixture, TheNullBackendRecordsPlaysAndEndsThemAfterTheClip) {
  auto& source = Source("sfx/shot");
  source.Volume = 0.5f;
  source.Pitch = 2;
  source.SpatialBlend = 1;
  source.Play();
  const auto& played = AudioSystem::Of(world).Played();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].clip, "sfx/shot");
  EXPECT_EQ(played[0].source, "Gun");
  EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(played[0].pitch, 2);
  EXPECT_TRUE(played[0].spatial);
  EXPECT_EQ(played[0].position, platform::Vector3(1, 2, 3));
  EXPECT_TRUE(source.IsPlaying());
  // At pitch 2 this consumes 0.04 s of the 0.1 s clip, so it is still playing.
  world.Step(0.02f);
  EXPECT_TRUE(source.IsPlaying());
  world.Step(0.04f);  // 0.06 s at pitch 2 plays 0.12 s of a 0.1 s clip
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioFixture, OneShotsOverlapTheMainClipAndLoopsKeepPlayingUntilStopped) {
  auto& source = Source("ambient/hum");
  source.Loop = true;
  source.Play();
  source.PlayOneShot({"sfx/shot"});
  source.PlayOneShot({"sfx/shot"}, 0.25f);
  auto& audio = AudioSystem::Of(world);
  EXPECT_EQ(audio.PlayCount("sfx/shot"), 2u);
  // Plays are recorded in call order: index 0 is the loop, 1 the first one-shot and 2 the one
  // given a volume of 0.25.
  EXPECT_TRUE(audio.Played()[2].oneShot);
  EXPECT_FLOAT_EQ(audio.Played()[2].volume, 0.25f);
  // 100 frames of 0.02 s are 2 s, four times the 0.5 s hum.
  world.Frames(100);
  EXPECT_TRUE(source.IsPlaying()) << "a loop outlasts its clip";
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioFixture, DisabledSourcesAndMissingClipsPlayNothing) {
  auto& source = Source("sfx/shot");
  source.SetEnabled(false);
  source.Play();
  EXPECT_TRUE(world.Logs().Contains("Sound source on 'Gun' is disabled and cannot play"));
  source.SetEnabled(true);
  source.Clip = {"sfx/nothing"};
  // Played twice on purpose: the missing clip must be reported once, not once per attempt.
  source.Play();
  source.Play();
  EXPECT_TRUE(AudioSystem::Of(world).Played().empty());
  EXPECT_EQ(world.Logs().Count("Sound 'sfx/nothing' does not exist"), 1u);
}

TEST_F(AudioFixture, PlayOnCreatePlaysWhenEnabledAndDisablingStops) {
  auto& object = world.CreateObject("Radio");
  // Deactivated before the component is added, so the clip and flags can be set before anything
  // reacts to PlayOnCreate. Activation then starts the sound.
  object.SetActive(false);
  auto& source = object.Add<SoundSource>();
  source.Clip = {"ambient/hum"};
  source.Loop = true;
  source.PlayOnCreate = true;
  EXPECT_TRUE(AudioSystem::Of(world).Played().empty());
  object.SetActive(true);
  EXPECT_TRUE(source.IsPlaying());
  object.SetActive(false);
  EXPECT_FALSE(source.IsPlaying());
}

TEST(SoundClip, DecodesPcmAndRefusesWhatItCannotPlay) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  std::string truncated = Wav(1, 1, 8000, 16, 10);
  // The file is 44 header bytes plus 20 of samples. Cutting 5 leaves 15 while the data chunk still
  // declares 20.
  truncated.resize(truncated.size() - 5);
  const Case cases[] = {
      {"16-bit mono", Wav(1, 1, 8000, 16, 80), true},    {"8-bit stereo", Wav(1, 2, 8000, 8, 80), true},
      {"float samples", Wav(3, 1, 8000, 32, 80), false}, {"24-bit", Wav(1, 1, 8000, 24, 80), false},
      {"truncated data chunk", truncated, false},        {"not RIFF", "hello world, this is no sound", false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto clip = platform::SoundClip::FromWavBytes(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()),
                                                  "clip", error);
    EXPECT_EQ(clip != nullptr, c.ok) << c.what << ": " << error;
    if (clip) {
      // Every accepted case has 80 frames at 8000 Hz, which is 0.01 s. Samples are counted per
      // channel, so the stereo clip holds 160.
      EXPECT_FLOAT_EQ(clip->Duration(), 0.01f) << c.what;
      EXPECT_EQ(clip->Samples().size(), 80u * clip->Channels()) << c.what;
      EXPECT_EQ(clip->Samples()[0], 0) << c.what << ": silence decodes to zero";
    }
  }
}

}  // namespace
