#pragma once
// Internal to the sound files: the synthesis pieces that the effects and the
// music share.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/generate.h"

namespace zorvat::sounds::gen {
namespace {

constexpr float kPi = 3.14159265f;

inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
constexpr float kFs = float(kRate);

inline int Samples(float seconds) { return int(seconds * kFs + 0.5f); }

// Equal-power gains for pan -1 (left) .. 1 (right).
struct Pan {
  float l, r;
  explicit Pan(float pan) : l(std::cos((pan + 1) * 0.25f * kPi)), r(std::sin((pan + 1) * 0.25f * kPi)) {}
};

struct Stereo {
  std::vector<float> l, r;
  explicit Stereo(int n) : l(size_t(n), 0.0f), r(size_t(n), 0.0f) {}
  int size() const { return int(l.size()); }
  void Add(int i, float v, float gl, float gr) {
    l[size_t(i)] += v * gl;
    r[size_t(i)] += v * gr;
  }
};

class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
  float Next() {  // uniform -1..1
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return float(s_ & 0xffffff) / float(0x7fffff) - 1.0f;
  }

 private:
  uint32_t s_;
};

// Transposed direct form II biquad.
class Biquad {
 public:
  static Biquad BandPass(float freq, float q) {
    float w = 2 * kPi * freq / kFs, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    float a0 = 1 + alpha;
    return Biquad(alpha / a0, 0, -alpha / a0, -2 * c / a0, (1 - alpha) / a0);
  }
  static Biquad HighPass(float freq, float q) {
    float w = 2 * kPi * freq / kFs, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    float a0 = 1 + alpha;
    return Biquad((1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0);
  }
  float Run(float x) {
    float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  Biquad(float b0, float b1, float b2, float a1, float a2) : b0_(b0), b1_(b1), b2_(b2), a1_(a1), a2_(a2) {}
  float b0_, b1_, b2_, a1_, a2_;
  float z1_ = 0, z2_ = 0;
};

// Two-pole resonator ringing at `freq`, falling by 1/e every `tau` seconds.
class Resonator {
 public:
  Resonator(float freq, float tau, float gain) {
    float r = std::exp(-1.0f / (tau * kFs));
    c1_ = 2 * r * std::cos(2 * kPi * freq / kFs);
    c2_ = -r * r;
    g_ = gain;
  }
  float Run(float x) {
    float y = c1_ * y1_ + c2_ * y2_ + g_ * x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float c1_, c2_, g_, y1_ = 0, y2_ = 0;
};

// Raised-cosine ramps so the clip starts and ends at exactly zero.
inline void Edges(Stereo& s, float fadeIn, float fadeOut) {
  int n = s.size(), a = std::min(Samples(fadeIn), n), b = std::min(Samples(fadeOut), n);
  for (int i = 0; i < a; ++i) {
    float g = 0.5f - 0.5f * std::cos(kPi * i / a);
    s.l[size_t(i)] *= g, s.r[size_t(i)] *= g;
  }
  for (int i = 0; i < b; ++i) {
    float g = 0.5f - 0.5f * std::cos(kPi * i / b);
    size_t k = size_t(n - 1 - i);
    s.l[k] *= g, s.r[k] *= g;
  }
}

inline void RemoveDc(std::vector<float>& v) {
  // Float partial sums per block keep it fast and still exact enough.
  double sum = 0;
  for (size_t i = 0; i < v.size(); i += 4096) {
    float part = 0;
    for (size_t j = i; j < std::min(v.size(), i + 4096); ++j) part += v[j];
    sum += part;
  }
  float m = float(sum / double(std::max<size_t>(v.size(), 1)));
  for (float& x : v) x -= m;
}

// Rounded to nearest by truncating a positive offset value.
inline int16_t Quantise(float v) { return int16_t(int(std::clamp(v, -32767.0f, 32767.0f) + 32768.5f) - 32768); }

// Scales to `peak` of full scale and packs interleaved int16.
inline eng::ClipPtr Pack(const char* name, const Stereo& s, float peak) {
  float m = 1e-9f;
  for (float v : s.l) m = std::max(m, std::fabs(v));
  for (float v : s.r) m = std::max(m, std::fabs(v));
  const float k = peak / m * 32767.0f;
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  clip->channels = 2;
  clip->samples.resize(size_t(s.size()) * 2);
  auto q = [k](float v) { return Quantise(v * k); };
  int16_t* out = clip->samples.data();
  for (int i = 0; i < s.size(); ++i) {
    out[size_t(i) * 2] = q(s.l[size_t(i)]);
    out[size_t(i) * 2 + 1] = q(s.r[size_t(i)]);
  }
  return clip;
}

}  // namespace
}  // namespace zorvat::sounds::gen
