#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/backend/sdl/mixer_audio.h"

namespace zorvat::testing {
namespace {
namespace fs = std::filesystem;
using eng::sdl::MixerAudioDevice;

eng::ClipPtr Tone(const std::string& name, float seconds, int rate = 44100, int channels = 2) {
  auto c = std::make_shared<eng::AudioClip>();
  c->name = name;
  c->sampleRate = rate;
  c->channels = channels;
  size_t frames = size_t(seconds * rate);
  for (size_t i = 0; i < frames; ++i)
    for (int ch = 0; ch < channels; ++ch)
      c->samples.push_back(int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / rate)));
  return c;
}

// SDL's disk driver: a real mixer with no sound card, writing to a file.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = fs::temp_directory_path() / ("zorvat-mixer-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::string error;
    dev = MixerAudioDevice::Open(error);
    ASSERT_NE(dev, nullptr) << error;
  }
  void TearDown() override {
    dev.reset();
    fs::remove(out);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
  }
  static void Wait(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
  fs::path out;
  std::unique_ptr<MixerAudioDevice> dev;
};

TEST_F(MixerTest, PlaysStopsAndLoops) {
  int a = dev->OpenVoice(), b = dev->OpenVoice();
  EXPECT_NE(a, b);
  auto shortClip = Tone("click", 0.1f), music = Tone("music", 0.1f);
  EXPECT_FALSE(dev->IsPlaying(a));
  dev->Play(a, shortClip, 1.0f, false);
  dev->Play(b, music, 0.5f, true);
  EXPECT_TRUE(dev->IsPlaying(a));
  EXPECT_TRUE(dev->IsPlaying(b));
  Wait(0.5);
  EXPECT_FALSE(dev->IsPlaying(a)) << "a one-shot ends with its clip";
  EXPECT_TRUE(dev->IsPlaying(b)) << "a loop goes on";
  dev->Stop(b);
  EXPECT_FALSE(dev->IsPlaying(b));
  // What went out is sound, not silence.
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  size_t loud = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (std::abs(int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8))) > 1000) ++loud;
  EXPECT_GT(loud, 1000u);
}

TEST_F(MixerTest, VoicesAreReusedAndGrowPastTheFirstChannels) {
  std::vector<int> voices;
  for (int i = 0; i < 12; ++i) voices.push_back(dev->OpenVoice());
  auto clip = Tone("t", 0.5f);
  for (int v : voices) dev->Play(v, clip, 1.0f, false);
  for (int v : voices) EXPECT_TRUE(dev->IsPlaying(v)) << v;
  dev->CloseVoice(voices[3]);
  EXPECT_FALSE(dev->IsPlaying(voices[3])) << "closing stops it";
  EXPECT_EQ(dev->OpenVoice(), voices[3]);
  EXPECT_EQ(dev->cachedChunks(), 1u) << "one chunk per clip";
}

TEST_F(MixerTest, ReplayCutsTheVoiceAndOddFormatsConvert) {
  int v = dev->OpenVoice();
  auto longClip = Tone("long", 2.0f);
  auto mono = Tone("mono", 0.3f, 22050, 1);
  dev->Play(v, longClip, 1.0f, false);
  dev->Play(v, mono, 1.0f, false);  // cuts the long one
  EXPECT_TRUE(dev->IsPlaying(v));
  Wait(0.7);
  EXPECT_FALSE(dev->IsPlaying(v)) << "the 0.3 s clip played, not the 2 s one";
}

TEST_F(MixerTest, DeadClipsLeaveTheCacheAndBadInputIsIgnored) {
  int v = dev->OpenVoice();
  {
    auto temp = Tone("temp", 0.05f);
    dev->Play(v, temp, 1.0f, false);
    EXPECT_EQ(dev->cachedChunks(), 1u);
  }
  auto next = Tone("next", 0.05f);
  dev->Play(v, next, 1.0f, false);
  EXPECT_EQ(dev->cachedChunks(), 1u) << "the dead clip's chunk went";

  dev->Play(99, next, 1.0f, false);
  dev->Play(-1, next, 1.0f, false);
  dev->Stop(99);
  dev->SetVolume(99, 0.5f);
  dev->CloseVoice(99);
  EXPECT_FALSE(dev->IsPlaying(99));
  dev->Play(v, nullptr, 1.0f, false);
  EXPECT_FALSE(dev->IsPlaying(v)) << "no clip: the voice just stops";
  dev->Play(v, std::make_shared<eng::AudioClip>(), 1.0f, false);
  EXPECT_FALSE(dev->IsPlaying(v));
}

TEST(MixerOpen, FailsCleanlyWithoutADevice) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  auto dev = MixerAudioDevice::Open(error);
  EXPECT_EQ(dev, nullptr);
  EXPECT_NE(error.find("no audio device"), std::string::npos) << error;
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace zorvat::testing
