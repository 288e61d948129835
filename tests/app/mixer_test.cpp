/*
 * Checks how voices, cached sound chunks and the opening and closing of the audio device work
 * together, using the real SDL_mixer. Play may come before the device is open; the worker's answer
 * is taken in by engine.Frame, so the tests run frames through Wait, Until or Idle before they
 * look. Two clocks matter: game time drives the idle close and real time drives playback. Wait
 * moves both together, while Idle leaps ahead in game time only. What was really played is read
 * back from the driver's output file.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/backend/sdl/mixer_audio.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace zorvat::testing {
namespace {
namespace fs = std::filesystem;
using eng::sdl::MixerAudioDevice;

// A 440 Hz sine with the same value on each channel, interleaved. 0.1 s at the defaults gives 4410
// frames, or 8820 samples. The peak of 8000 stays well above the loudness limit of LoudSamples,
// even at half volume.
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

// SDL's disk driver: a real mixer with no sound card, writing to a file
// (made anew each time the device opens). The engine's frames deliver the
// worker's answers and run the idle checks.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = fs::temp_directory_path() / ("zorvat-mixer-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::string error;
    // The environment has to be set before this, since SDL takes the driver's name from it.
    dev = MixerAudioDevice::Open(engine, error);
    ASSERT_NE(dev, nullptr) << error;
  }
  void TearDown() override {
    // The device goes first: its file must no longer be in use when it is removed, and the engine
    // it was given must still exist.
    dev.reset();
    fs::remove(out);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
  }
  // Runs frames while `s` seconds pass, game time keeping up with the clock.
  void Wait(double s) {
    for (double t = 0; t < s; t += 0.01) Frame(0.01f);
  }
  void Frame(float dt) {
    engine.Frame(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Runs frames until `done`, for at most 5 s.
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) Frame(0.01f);
    // Asks once more, so a condition met by the very last frame still counts.
    return done();
  }
  // Game time passes with nothing asked: the idle check's moment comes.
  void Idle() {
    // Three idle periods of game time pass in about 30 ms of real time, so a clip that is sounding
    // hardly moves on.
    for (int i = 0; i < 3; ++i) Frame(MixerAudioDevice::kIdleSeconds);
  }
  // The device's own view and SDL_mixer's agree.
  bool Open() const { return dev->deviceOpen() && Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }
  // Not simply the opposite of Open: while the two views differ, both are false and a waiting test
  // goes on waiting.
  bool Closed() const { return !dev->deviceOpen() && Mix_QuerySpec(nullptr, nullptr, nullptr) == 0; }
  // Reads the file as 16-bit little-endian samples and counts those beyond 1000 either way, so
  // silence adds nothing.
  size_t LoudSamples() const {
    std::ifstream in(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    size_t loud = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      if (std::abs(int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8))) > 1000) ++loud;
    return loud;
  }
  fs::path out;
  eng::Engine engine;  // outlives the device
  std::unique_ptr<MixerAudioDevice> dev;
};

TEST_F(MixerTest, PlaysStopsAndLoops) {
  int a = dev->OpenVoice(), b = dev->OpenVoice();
  EXPECT_NE(a, b);
  auto shortClip = Tone("click", 0.1f), music = Tone("music", 0.1f);
  EXPECT_FALSE(dev->IsPlaying(a));
  dev->Play(a, shortClip, 1.0f, false);
  dev->Play(b, music, 0.5f, true);
  // True at once, before any frame has run: a sound that waits for the device counts as playing.
  EXPECT_TRUE(dev->IsPlaying(a));
  EXPECT_TRUE(dev->IsPlaying(b));
  Wait(0.5);
  EXPECT_FALSE(dev->IsPlaying(a)) << "a one-shot ends with its clip";
  EXPECT_TRUE(dev->IsPlaying(b)) << "a loop goes on";
  dev->Stop(b);
  EXPECT_FALSE(dev->IsPlaying(b));
  // What went out is sound, not silence.
  EXPECT_GT(LoudSamples(), 1000u);
}

TEST_F(MixerTest, VoicesAreReusedAndGrowPastTheFirstChannels) {
  std::vector<int> voices;
  // Twelve is more than the eight channels SDL_mixer starts with, so the device has to add some.
  for (int i = 0; i < 12; ++i) voices.push_back(dev->OpenVoice());
  auto clip = Tone("t", 0.5f);
  for (int v : voices) dev->Play(v, clip, 1.0f, false);
  ASSERT_TRUE(Until([&] { return Open(); }));
  for (int v : voices) EXPECT_TRUE(dev->IsPlaying(v)) << v;
  dev->CloseVoice(voices[3]);
  EXPECT_FALSE(dev->IsPlaying(voices[3])) << "closing stops it";
  // The freed number is handed out again instead of a thirteenth.
  EXPECT_EQ(dev->OpenVoice(), voices[3]);
  EXPECT_EQ(dev->cachedChunks(), 1u) << "one chunk per clip";
}

TEST_F(MixerTest, ReplayCutsTheVoiceAndOddFormatsConvert) {
  int v = dev->OpenVoice();
  auto longClip = Tone("long", 2.0f);
  // Half the rate and one channel, unlike the other clips. Its 6615 samples read as 44100 Hz
  // stereo would last only 0.075 s, so they need converting.
  auto mono = Tone("mono", 0.3f, 22050, 1);
  dev->Play(v, longClip, 1.0f, false);
  ASSERT_TRUE(Until([&] { return Open(); }));
  dev->Play(v, mono, 1.0f, false);  // cuts the long one
  EXPECT_TRUE(dev->IsPlaying(v));
  // Longer than the 0.3 s clip and shorter than the 2 s one, so silence now shows which of them
  // played.
  Wait(0.7);
  EXPECT_FALSE(dev->IsPlaying(v)) << "the 0.3 s clip played, not the 2 s one";
}

TEST_F(MixerTest, DeadClipsLeaveTheCacheAndBadInputIsIgnored) {
  int v = dev->OpenVoice();
  {
    auto temp = Tone("temp", 0.05f);
    dev->Play(v, temp, 1.0f, false);
    ASSERT_TRUE(Until([&] { return Open(); }));
    EXPECT_EQ(dev->cachedChunks(), 1u);
  }
  auto next = Tone("next", 0.05f);
  dev->Play(v, next, 1.0f, false);
  // The test's own hold on "temp" ended with the block. Had the cache kept its chunk, this Play
  // would bring the count to 2.
  EXPECT_EQ(dev->cachedChunks(), 1u) << "the dead clip's chunk went";

  // Neither 99 nor -1 was handed out by OpenVoice; the calls must do nothing.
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

TEST_F(MixerTest, TheDeviceIsOpenOnlyWhileSomethingSounds) {
  const int click = dev->OpenVoice(), music = dev->OpenVoice();
  // Set while no device is open, so the voice itself has to remember it.
  dev->SetVolume(click, 0.25f);
  Idle();
  EXPECT_TRUE(Closed()) << "nothing played yet";

  dev->Play(click, Tone("click", 0.05f), 0.25f, false);
  // Both parts are needed: a sound still waiting for the device is not over, and Idle should start
  // only after it has ended.
  ASSERT_TRUE(Until([&] { return Open() && !dev->IsPlaying(click); }));
  Idle();
  EXPECT_TRUE(Until([&] { return Closed(); })) << "closed once nothing sounded for a while";

  dev->Play(music, Tone("music", 0.1f), 0.5f, true);
  ASSERT_TRUE(Until([&] { return Open(); })) << "opened again for the next sound";
  // A volume of -1 only reads the channel. With a maximum of 128, 0.25 gives 32 and 0.5 gives 64.
  EXPECT_EQ(Mix_Volume(click, -1), MIX_MAX_VOLUME / 4) << "a voice keeps its volume on a new device";
  EXPECT_EQ(Mix_Volume(music, -1), MIX_MAX_VOLUME / 2);
  Idle();
  // Gives the worker real time to act, so a close wrongly asked for would show in the next check.
  Wait(0.1);
  EXPECT_TRUE(Open()) << "a loop keeps it open";
  EXPECT_TRUE(dev->IsPlaying(music));

  dev->Stop(music);
  Idle();
  EXPECT_TRUE(Until([&] { return Closed(); })) << "closed after the loop stopped";
}

// A sound asked for while the worker closes or opens the device is played
// once it is open; the file the disk driver writes anew on opening has it.
TEST_F(MixerTest, ASoundAskedForWhileTheDeviceSwitchesIsPlayed) {
  struct Case {
    const char* when;
    bool closing;
  };
  for (const Case& c : {Case{"while it closes", true}, Case{"while it opens", false}}) {
    SCOPED_TRACE(c.when);
    const int v = dev->OpenVoice();
    dev->Play(v, Tone("first", 0.005f), 1.0f, false);  // too short to pass for the one asked later
    ASSERT_TRUE(Until([&] { return Open() && !dev->IsPlaying(v); }));
    if (c.closing) {
      // One frame and no more: another could bring in the worker's answer, and the switch would be
      // over before the sound is asked for.
      engine.Frame(2 * MixerAudioDevice::kIdleSeconds);  // this frame's idle check starts the close
    } else {
      Idle();
      ASSERT_TRUE(Until([&] { return Closed(); }));
    }
    // The worker's answer comes in a later frame: the device is switching.
    dev->Play(v, Tone("asked", 0.3f), 1.0f, false);
    // A second request on a voice whose first is still waiting must also end in a sound being
    // played.
    if (!c.closing) dev->Play(v, Tone("asked again", 0.3f), 1.0f, false);
    EXPECT_TRUE(dev->IsPlaying(v)) << "it waits to be played";
    ASSERT_TRUE(Until([&] { return Open() && dev->IsPlaying(v); }));
    ASSERT_TRUE(Until([&] { return !dev->IsPlaying(v); }));
    // The first clip has only 440 samples, too few to reach this limit even if all were loud. The
    // one asked for during the switch has 26460.
    EXPECT_GT(LoudSamples(), 1000u);
    dev->CloseVoice(v);
  }
}

TEST_F(MixerTest, AFailedOpenIsOneLineAndTheNextSoundTriesAgain) {
  eng::log::Capture log;
  eng::log::SetStderr(false);
  ::setenv("SDL_DISKAUDIOFILE", "/nonexistent-zorvat-dir/out.raw", 1);
  const int v = dev->OpenVoice();
  // Two failures in a row, since the single log line can only be proved by failing more than once.
  for (int i = 0; i < 2; ++i) {
    dev->Play(v, Tone("lost", 0.05f), 1.0f, false);
    EXPECT_TRUE(Until([&] { return !dev->IsPlaying(v); })) << "dropped, not waiting for ever";
    EXPECT_TRUE(Closed());
  }
  size_t lines = 0;
  for (const auto& l : log.lines()) lines += l.text.find("no audio device") != std::string::npos;
  EXPECT_EQ(lines, 1u) << "said once";

  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  dev->Play(v, Tone("heard", 0.05f), 1.0f, false);
  // The same device object recovers as soon as the path is good again.
  EXPECT_TRUE(Until([&] { return Open(); }));
  eng::log::SetStderr(true);
}

TEST(MixerOpen, FailsCleanlyWithoutADevice) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  eng::Engine engine;
  // Here the failure shows at Open itself, which returns null and fills the error, unlike a device
  // that fails when a sound is asked for.
  auto dev = MixerAudioDevice::Open(engine, error);
  EXPECT_EQ(dev, nullptr);
  EXPECT_NE(error.find("no audio device"), std::string::npos) << error;
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace zorvat::testing
