#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "assets/generate.h"
#include "assets/sounds.h"

using namespace zorvat;

namespace {

struct Stats {
  int peak = 0;
  double mean = 0;  // per channel, averaged
  double rms = 0;
  bool clipped = false;
};

Stats Measure(const eng::AudioClip& c, size_t from = 0, size_t to = SIZE_MAX) {
  Stats s;
  to = std::min(to, c.samples.size());
  double sum = 0, sq = 0;
  for (size_t i = from; i < to; ++i) {
    int v = c.samples[i];
    s.peak = std::max(s.peak, std::abs(v));
    s.clipped |= v >= 32767 || v <= -32767;
    sum += v;
    sq += double(v) * v;
  }
  double n = double(std::max<size_t>(to - from, 1));
  s.mean = sum / n;
  s.rms = std::sqrt(sq / n);
  return s;
}

}  // namespace

TEST(Sounds, EffectsAreShortClickFreeAndAudible) {
  struct Case {
    std::string name;
    eng::ClipPtr clip;
    float maxSeconds;
  };
  const std::vector<Case> cases = {
      {"luozi", sounds::Luozi(), 0.4f},   {"huizi", sounds::Huizi(), 0.8f},
      {"bianshen", sounds::Bianshen(), 2.0f}, {"click", sounds::Click(), 0.15f},
      {"congratulate", sounds::Congratulate(), 2.5f},
  };
  for (const auto& c : cases) {
    const eng::AudioClip& clip = *c.clip;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clip.sampleRate, 44100);
    EXPECT_EQ(clip.channels, 2);
    ASSERT_EQ(clip.samples.size() % 2, 0u);
    EXPECT_GT(clip.seconds(), 0.02f);
    EXPECT_LE(clip.seconds(), c.maxSeconds);
    Stats s = Measure(clip);
    EXPECT_GT(s.peak, 32767 / 5);  // clearly audible
    EXPECT_FALSE(s.clipped);
    EXPECT_LT(std::abs(s.mean), 32767 * 0.005);  // no offset
    // Starts and ends at silence: no click at either edge.
    for (size_t i : {size_t(0), size_t(1), clip.samples.size() - 2, clip.samples.size() - 1})
      EXPECT_LT(std::abs(clip.samples[i]), 330) << "sample " << i;
  }
}

TEST(Sounds, MusicLoopsForHalfAMinuteWithoutASeam) {
  const eng::AudioClip& m = *sounds::BgMusic();
  EXPECT_EQ(m.sampleRate, 44100);
  ASSERT_EQ(m.channels, 2);
  EXPECT_GE(m.seconds(), 30.0f);
  Stats all = Measure(m);
  EXPECT_FALSE(all.clipped);
  EXPECT_LT(std::abs(all.mean), 32767 * 0.002);
  EXPECT_GT(all.rms, 32767 * 0.03);

  // Never silent for long: every 3-second stretch carries sound.
  const size_t frame = 2, window = size_t(3 * 44100) * frame;
  for (size_t at = 0; at + window <= m.samples.size(); at += window)
    EXPECT_GT(Measure(m, at, at + window).rms, 32767 * 0.01) << "at " << at / frame / 44100.0 << " s";

  // The seam: the step from the last frame to the first is no bigger than
  // the steps the music takes anyway, per channel.
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<int> steps;
    for (size_t i = ch + frame; i < m.samples.size(); i += frame)
      steps.push_back(std::abs(m.samples[i] - m.samples[i - frame]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    int p99 = steps[steps.size() * 99 / 100];
    int seam = std::abs(m.samples[ch] - m.samples[m.samples.size() - frame + ch]);
    EXPECT_LE(seam, p99) << "channel " << ch;
  }
  // Nor does the loudness drop or jump across it.
  const size_t half = size_t(0.5f * 44100) * frame;
  double endRms = Measure(m, m.samples.size() - half).rms, startRms = Measure(m, 0, half).rms;
  EXPECT_GT(startRms, endRms / 3);
  EXPECT_LT(startRms, endRms * 3);
}

TEST(Sounds, OneLoopIsTheMiddleOfThePiecePlayedThrice) {
  // Looping the wrapped mix must sound exactly like playing on: the middle
  // of three loops in a row, where the first one's tails ring into it.
  std::vector<float> loop = sounds::gen::MusicDry(1, true);
  std::vector<float> played = sounds::gen::MusicDry(3, false);
  const size_t n = loop.size();
  ASSERT_EQ(played.size(), 3 * n);
  float peak = 0, worst = 0;
  for (size_t i = 0; i < n; ++i) {
    peak = std::max(peak, std::fabs(loop[i]));
    worst = std::max(worst, std::fabs(loop[i] - played[n + i]));
  }
  ASSERT_GT(peak, 0);
  EXPECT_LT(worst, peak * 1e-4f);
  // The notes really do ring over the seam: cut off, the start would differ.
  float cut = 0;
  for (size_t i = 0; i < n / 10; ++i) cut = std::max(cut, std::fabs(loop[i] - played[i]));
  EXPECT_GT(cut, peak * 0.05f);
}

TEST(Sounds, SixDistinctClipsEachMadeOnce) {
  std::set<std::string> names;
  for (auto make : {sounds::Luozi, sounds::Huizi, sounds::Bianshen, sounds::Click, sounds::Congratulate,
                    sounds::BgMusic}) {
    eng::ClipPtr a = make(), b = make();
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a->name.empty());
    names.insert(a->name);
  }
  EXPECT_EQ(names.size(), 6u);
}
