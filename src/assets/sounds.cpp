#include "assets/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "assets/generate.h"

namespace zorvat::sounds {
namespace gen {
namespace {

constexpr float kPi = 3.14159265f;

float Mix(float a, float b, float t) { return a + (b - a) * t; }
constexpr float kFs = float(kRate);

int Samples(float seconds) { return int(seconds * kFs + 0.5f); }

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
void Edges(Stereo& s, float fadeIn, float fadeOut) {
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

void RemoveDc(std::vector<float>& v) {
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
int16_t Quantise(float v) { return int16_t(int(std::clamp(v, -32767.0f, 32767.0f) + 32768.5f) - 32768); }

// Scales to `peak` of full scale and packs interleaved int16.
eng::ClipPtr Pack(const char* name, const Stereo& s, float peak) {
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

eng::ClipPtr Luozi() {
  // A short knock: a band-passed noise tap into a few wooden body modes.
  Stereo s(Samples(0.20f));
  Noise noise(7);
  Biquad tap = Biquad::BandPass(2600, 1.1f);
  std::array<Resonator, 4> modes = {Resonator(640, 0.040f, 1.0f), Resonator(1210, 0.026f, 0.7f),
                                    Resonator(2010, 0.016f, 0.5f), Resonator(3150, 0.009f, 0.35f)};
  const float exTau = 0.0009f * kFs;
  for (int i = 0; i < s.size(); ++i) {
    float ex = i < Samples(0.006f) ? noise.Next() * std::exp(-i / exTau) : 0.0f;
    float click = tap.Run(ex);
    float body = 0;
    for (auto& m : modes) body += m.Run(ex);
    float v = 0.5f * click + 0.06f * body;
    s.l[size_t(i)] = v;
    s.r[size_t(i)] = v;
  }
  RemoveDc(s.l), RemoveDc(s.r);
  Edges(s, 0.0006f, 0.03f);
  return Pack("luozi", s, 0.85f);
}

eng::ClipPtr Huizi() {
  // Breath of air: noise through a band that sweeps up and back, swelling
  // and fading, drifting from left to right.
  const float len = 0.45f;
  Stereo s(Samples(len));
  Noise noise(11);
  float lp = 0, bp = 0;  // state-variable filter
  for (int i = 0; i < s.size(); ++i) {
    float t = i / float(s.size());
    float fc = 500 + 1800 * std::sin(kPi * std::pow(t, 0.8f));
    float f = 2 * std::sin(kPi * fc / kFs);
    const float q = 0.5f;  // damping
    float x = noise.Next();
    float hp = x - lp - q * bp;
    bp += f * hp;
    lp += f * bp;
    float env = std::pow(std::sin(kPi * std::pow(t, 0.7f)), 2.0f);
    // Drift from left to right (small angles: cheap enough per sample).
    float a = (0.5f + t) * 0.25f * kPi;
    s.Add(i, bp * env, std::cos(a), std::sin(a));
  }
  RemoveDc(s.l), RemoveDc(s.r);
  Edges(s, 0.01f, 0.05f);
  return Pack("huizi", s, 0.6f);
}

eng::ClipPtr Bianshen() {
  // A rising run of small bells on the pentatonic scale, then a soft tail.
  const float len = 1.5f;
  Stereo s(Samples(len));
  const float notes[] = {523.25f, 587.33f, 659.26f, 783.99f, 880.0f, 1046.5f, 1174.7f, 1318.5f, 1568.0f};
  const float ratios[] = {1.0f, 2.0f, 2.76f, 5.40f};
  const float amps[] = {1.0f, 0.45f, 0.32f, 0.12f};
  const float taus[] = {0.34f, 0.22f, 0.15f, 0.07f};
  std::vector<float> bell(size_t(Samples(1.3f)));
  for (int k = 0; k < 9; ++k) {
    // Each partial is a decaying sine run as a two-pole recurrence; the four
    // run side by side.
    float c1[4], c2[4], y1[4], y2[4], amp[4];
    for (int p = 0; p < 4; ++p) {
      float w = 2 * kPi * notes[k] * ratios[p] / kFs;
      float r = std::exp(-1.0f / (taus[p] * kFs));
      bool audible = w < kPi;
      c1[p] = 2 * r * std::cos(w), c2[p] = -r * r;
      y2[p] = 0, y1[p] = audible ? r * std::sin(w) : 0.0f;
      amp[p] = audible ? amps[p] : 0.0f;
    }
    bell[0] = 0;
    for (size_t i = 1; i < bell.size(); ++i) {
      float v = 0;
      for (int p = 0; p < 4; ++p) {
        v += amp[p] * y1[p];
        float y = c1[p] * y1[p] + c2[p] * y2[p];
        y2[p] = y1[p], y1[p] = y;
      }
      bell[i] = v;
    }
    int start = Samples(0.065f * k);
    Pan pan((k % 2 ? 0.35f : -0.35f) * (0.4f + 0.6f * k / 8.0f));
    float vel = 0.6f + 0.4f * k / 8.0f;
    int att = Samples(0.002f);
    for (int i = 0; start + i < s.size() && i < int(bell.size()); ++i)
      s.Add(start + i, bell[size_t(i)] * vel * std::min(1.0f, float(i) / att), pan.l, pan.r);
  }
  RemoveDc(s.l), RemoveDc(s.r);
  Edges(s, 0.001f, 0.35f);
  return Pack("bianshen", s, 0.7f);
}

eng::ClipPtr Click() {
  // A small dry tick: two quick high modes and a breath of noise.
  Stereo s(Samples(0.05f));
  Noise noise(3);
  Biquad hp = Biquad::HighPass(3000, 0.7f);
  for (int i = 0; i < s.size(); ++i) {
    float t = i / kFs;
    float v = std::exp(-t / 0.004f) * std::sin(2 * kPi * 3300 * t) +
              0.6f * std::exp(-t / 0.006f) * std::sin(2 * kPi * 1650 * t) +
              0.5f * hp.Run(i < Samples(0.0015f) ? noise.Next() : 0.0f);
    s.l[size_t(i)] = v;
    s.r[size_t(i)] = v;
  }
  RemoveDc(s.l), RemoveDc(s.r);
  Edges(s, 0.0004f, 0.015f);
  return Pack("click", s, 0.7f);
}

eng::ClipPtr Congratulate() {
  // A brass call up the pentatonic scale, then a held major chord. Each
  // harmonic grows faster than the one below as the note swells, the way a
  // horn brightens when blown harder.
  const float len = 2.0f;
  Stereo s(Samples(len));
  struct Note { float start, dur, freq, pan, vel; };
  const Note notes[] = {
      {0.00f, 0.16f, 392.00f, -0.2f, 0.8f}, {0.15f, 0.16f, 523.25f, 0.0f, 0.85f},
      {0.30f, 0.16f, 659.26f, 0.2f, 0.9f},  {0.45f, 0.28f, 783.99f, 0.0f, 1.0f},
      {0.78f, 1.05f, 523.25f, -0.4f, 0.8f}, {0.78f, 1.05f, 659.26f, 0.4f, 0.75f},
      {0.78f, 1.05f, 783.99f, -0.1f, 0.75f}, {0.78f, 1.05f, 1046.5f, 0.15f, 0.7f},
  };
  for (const Note& n : notes) {
    int a = Samples(n.start), b = std::min(s.size(), Samples(n.start + n.dur + 0.12f));
    int harmonics = std::min(8, int(9000 / n.freq));
    const Pan pan(n.pan);
    float pc = 1, ps = 0;  // the fundamental's phasor
    float cd = 1, sd = 0;
    float weights[8] = {};
    for (int i = a; i < b; ++i) {
      float t = (i - a) / kFs;
      if (((i - a) & 15) == 0) {
        // Envelope and brightness at control rate: harmonic h weighs env^(1 + 0.45 h).
        float env = std::min(1.0f, t / 0.025f);
        env *= 0.82f + 0.18f * std::exp(-t / 0.08f);
        if (t > n.dur) env *= std::max(0.0f, 1 - (t - n.dur) / 0.12f);
        float e45 = env > 0 ? std::exp(0.45f * std::log(env)) : 0.0f, w = env;
        for (int h = 0; h < harmonics; ++h) weights[h] = w / (h + 1), w *= e45;
        float norm = 1.0f / std::sqrt(pc * pc + ps * ps);
        pc *= norm, ps *= norm;
      }
      // Step of the phasor, with a slow vibrato (both at control rate too).
      if (((i - a) & 15) == 0) {
        float vib = 1 + 0.004f * std::sin(2 * kPi * 5.5f * t) * std::min(1.0f, t / 0.3f);
        float dp = 2 * kPi * n.freq * vib / kFs;
        cd = 1 - dp * dp * 0.5f, sd = dp - dp * dp * dp / 6;
      }
      float nc = pc * cd - ps * sd;
      ps = pc * sd + ps * cd, pc = nc;
      // sin(h * phase) by the Chebyshev recurrence.
      float c2 = 2 * pc, sPrev = 0, sCur = ps, v = 0;
      for (int h = 0; h < harmonics; ++h) {
        v += weights[h] * sCur;
        float next = c2 * sCur - sPrev;
        sPrev = sCur, sCur = next;
      }
      s.Add(i, v * n.vel, pan.l, pan.r);
    }
  }
  RemoveDc(s.l), RemoveDc(s.r);
  Edges(s, 0.002f, 0.1f);
  return Pack("congratulate", s, 0.8f);
}

namespace {

// One plucked string (Karplus-Strong with a fractional-delay allpass) into
// `out`, which it resizes to the note's length.
void Pluck(float freq, uint32_t seed, std::vector<float>& out) {
  // Low strings ring longer, as on a zither.
  float t60 = std::clamp(3.6f - 1.2f * std::log2(freq / 146.83f), 1.6f, 3.6f);
  int n = Samples(t60);
  out.assign(size_t(n), 0.0f);
  float delay = kFs / freq - 0.5f;  // the averaging filter adds half a sample
  int ni = int(delay - 0.1f);
  float frac = delay - ni;
  float c = (1 - frac) / (1 + frac);
  std::vector<float> line(size_t(ni), 0.0f);
  // A bright, zero-mean burst, thinned at the plucking point.
  Noise noise(seed);
  float lp = 0;
  for (int i = 0; i < ni; ++i) lp += 0.35f * (noise.Next() - lp), line[size_t(i)] = lp;
  int pick = std::max(1, int(ni * 0.13f));
  std::vector<float> shaped(line);
  for (int i = pick; i < ni; ++i) shaped[size_t(i)] = line[size_t(i)] - line[size_t(i - pick)];
  double mean = 0;
  for (float v : shaped) mean += v;
  mean /= ni;
  for (int i = 0; i < ni; ++i) line[size_t(i)] = shaped[size_t(i)] - float(mean);

  float loss = std::pow(10.0f, -3.0f / (t60 * freq));
  float prev = 0, apX = 0, apY = 0;
  int pos = 0;
  for (int i = 0; i < n; ++i) {
    float cur = line[size_t(pos)];
    float avg = 0.5f * (cur + prev) * loss;
    prev = cur;
    float y = c * avg + apX - c * apY;  // first-order allpass: the fractional part
    apX = avg, apY = y;
    line[size_t(pos)] = y;
    pos = pos + 1 == ni ? 0 : pos + 1;
    out[size_t(i)] = cur;
  }
  // A 1.5 ms onset softens the pluck's first edge: no step, no click.
  int attack = std::min(n, Samples(0.0015f));
  for (int i = 0; i < attack; ++i) out[size_t(i)] *= float(i) / attack;
  // Let the last 15% fall to exactly zero so every pluck ends silent.
  int fade = n * 15 / 100;
  for (int i = 0; i < fade; ++i) out[size_t(n - 1 - i)] *= float(i) / fade;
}

struct Comb {
  std::vector<float> buf;
  int pos = 0;
  float fb, damp, store = 0;
  Comb(int n, float f, float d) : buf(size_t(n), 0.0f), fb(f), damp(d) {}
  float Run(float x) {
    float y = buf[size_t(pos)];
    store = y * (1 - damp) + store * damp;
    buf[size_t(pos)] = x + store * fb;
    if (++pos == int(buf.size())) pos = 0;
    return y;
  }
};

struct AllPass {
  std::vector<float> buf;
  int pos = 0;
  explicit AllPass(int n) : buf(size_t(n), 0.0f) {}
  float Run(float x) {
    float b = buf[size_t(pos)];
    float y = b - 0.5f * x;
    buf[size_t(pos)] = x + 0.5f * b;
    if (++pos == int(buf.size())) pos = 0;
    return y;
  }
};

}  // namespace

namespace {
constexpr float kBeat = 60.0f / 95.0f;
constexpr int kBars = 12;
}  // namespace

std::vector<float> MusicDry(int periods, bool wrap) {
  // A zither tune on the open strings of a D-tuned guzheng (D E F# A B),
  // 12 bars at 95 beats a minute: 30.3 s.
  const float beat = kBeat;
  constexpr int bars = kBars;
  const int nLoop = Samples(bars * 4 * beat);
  const int total = nLoop * std::max(periods, 1);
  std::vector<float> dry(size_t(total), 0.0f);

  static const float kStrings[] = {146.83f, 164.81f, 185.00f, 220.00f, 246.94f, 293.66f, 329.63f, 369.99f,
                                   440.00f, 493.88f, 587.33f, 659.26f, 739.99f, 880.00f, 987.77f, 1174.66f};
  constexpr int kCount = int(sizeof(kStrings) / sizeof(kStrings[0]));
  struct Event { int string; float at, vel; };
  std::vector<Event> events;

  // Left hand: a root each bar and an answering note on the third beat.
  const int roots[bars][2] = {{0, 5}, {4, 7}, {1, 6}, {3, 8}, {0, 5}, {2, 7},
                              {4, 7}, {3, 8}, {0, 5}, {4, 9}, {1, 3}, {0, 5}};
  // Right hand: (beat in bar, string) per bar; -1 ends a bar.
  const float tune[bars][7][2] = {
      {{0, 8}, {1, 9}, {1.5f, 10}, {2, 11}, {3.5f, 10}, {-1, 0}},
      {{0, 9}, {2, 8}, {2.5f, 7}, {3, 8}, {-1, 0}},
      {{0, 6}, {1, 7}, {1.5f, 8}, {2, 11}, {3, 10}, {-1, 0}},
      {{0, 8}, {2, 8}, {3.5f, 7}, {-1, 0}},
      {{0, 10}, {1, 12}, {1.5f, 11}, {2, 10}, {3, 11}, {-1, 0}},
      {{0, 12}, {1, 13}, {2, 12}, {2.5f, 11}, {3, 10}, {-1, 0}},
      {{0, 9}, {1, 10}, {1.5f, 9}, {2, 8}, {3, 9}, {-1, 0}},
      {{0, 8}, {2, 6}, {3, 7}, {-1, 0}},
      {{0, 13}, {1, 12}, {1.5f, 11}, {2, 12}, {3, 10}, {-1, 0}},
      {{0, 11}, {1, 10}, {2, 9}, {2.5f, 10}, {3, 9}, {-1, 0}},
      {{0, 8}, {1, 9}, {2, 6}, {3, 7}, {-1, 0}},
      {{0, 10}, {2, 8}, {-1, 0}},
  };
  Noise humanise(42);
  for (int b = 0; b < bars; ++b) {
    float t0 = b * 4 * beat;
    events.push_back({roots[b][0], t0, 0.55f});
    events.push_back({roots[b][1], t0 + 2 * beat, 0.38f});
    for (int k = 0; k < 7 && tune[b][k][0] >= 0; ++k) {
      float at = t0 + tune[b][k][0] * beat + 0.006f * humanise.Next();
      float vel = (tune[b][k][0] == 0 ? 0.85f : 0.7f) + 0.08f * humanise.Next();
      events.push_back({int(tune[b][k][1]), std::max(0.0f, at), vel});
    }
  }
  // The sweep across the strings that leads back into the first bar.
  const float loopSeconds = nLoop / kFs;
  for (int k = 0; k < 5; ++k) events.push_back({5 + k, loopSeconds - 0.30f + 0.055f * k, 0.30f + 0.06f * k});

  // One string at a time: synthesise its pluck once, add it at every event.
  std::vector<float> note;
  for (int str = 0; str < kCount; ++str) {
    bool used = false;
    for (const Event& e : events) used |= e.string == str;
    if (!used) continue;
    Pluck(kStrings[str], 1000u + uint32_t(str) * 77u, note);
    const int len = std::min(int(note.size()), total);
    for (int period = 0; period < std::max(periods, 1); ++period)
      for (const Event& e : events) {
        if (e.string != str) continue;
        int start = (Samples(e.at) + period * nLoop) % total;
        int first = std::min(len, total - start);
        float* __restrict d = dry.data() + start;
        const float* __restrict p = note.data();
        for (int i = 0; i < first; ++i) d[i] += e.vel * p[i];
        if (!wrap) continue;
        d = dry.data() - first;  // the rest rings on from the start
        for (int i = first; i < len; ++i) d[i] += e.vel * p[i];
      }
  }
  return dry;
}

eng::ClipPtr BgMusic() {
  // The dry mix is written modulo the loop's length, so what rings past the
  // end lands on the start, and the room is warmed up with the loop's end:
  // the loop has no seam.
  std::vector<float> dry = MusicDry(1, true);
  const int nLoop = int(dry.size());


  // A small room at a quarter of the rate: warm and dark, and a quarter of
  // the cost. Two combs and an allpass per side make the stereo.
  constexpr int kDown = 4;
  const int nq = nLoop / kDown;
  std::vector<float> quarter(size_t(nq) + 1, 0.0f);
  for (int i = 0; i < nq * kDown; ++i) quarter[size_t(i / kDown)] += dry[size_t(i)] * (1.0f / kDown);
  for (int i = nq * kDown; i < nLoop; ++i) quarter[size_t(nq)] += dry[size_t(i)] * (1.0f / kDown);
  const int nqAll = nq + (nq * kDown < nLoop ? 1 : 0);
  Comb cl1(1557 / kDown, 0.72f, 0.3f), cl2(1617 / kDown, 0.70f, 0.3f);
  Comb cr1(1491 / kDown, 0.72f, 0.3f), cr2(1687 / kDown, 0.70f, 0.3f);
  AllPass al(556 / kDown), ar(441 / kDown);
  std::vector<float> wl(static_cast<size_t>(nqAll)), wr(static_cast<size_t>(nqAll));
  // Warm the room up on the loop's last two seconds (its echoes are gone
  // well within that), so at the seam it holds what the end left in it.
  const int warm = std::min(nqAll, Samples(2.0f) / kDown);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = pass ? 0 : nqAll - warm; i < nqAll; ++i) {
      float in = quarter[size_t(i)];
      float l = al.Run(cl1.Run(in) + cl2.Run(in));
      float r = ar.Run(cr1.Run(in) + cr2.Run(in));
      if (pass) wl[size_t(i)] = l, wr[size_t(i)] = r;
    }

  const float wet = 0.22f;
  const Pan dryPan(0.0f);
  // Level and offset from bounds over the parts, so the frames are made
  // once, straight into the clip.
  float dryPeak = 1e-9f, wetPeak = 0;
  double drySum = 0, wlSum = 0, wrSum = 0;
  for (size_t i = 0; i < dry.size(); i += 4096) {
    float part = 0;
    for (size_t j = i; j < std::min(dry.size(), i + 4096); ++j)
      dryPeak = std::max(dryPeak, std::fabs(dry[j])), part += dry[j];
    drySum += part;
  }
  for (int i = 0; i < nqAll; ++i) {
    wetPeak = std::max({wetPeak, std::fabs(wl[size_t(i)]), std::fabs(wr[size_t(i)])});
    wlSum += wl[size_t(i)], wrSum += wr[size_t(i)];
  }
  const float dcL = float(drySum / nLoop) * dryPan.l + wet * float(wlSum / nqAll);
  const float dcR = float(drySum / nLoop) * dryPan.r + wet * float(wrSum / nqAll);
  const float bound = dryPeak * std::max(dryPan.l, dryPan.r) + wet * wetPeak + std::max(std::fabs(dcL), std::fabs(dcR));
  const float k = 0.7f * 32767.0f / bound;
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = "bgmusic";
  clip->sampleRate = kRate;
  clip->channels = 2;
  clip->samples.resize(size_t(nLoop) * 2);
  int16_t* out = clip->samples.data();
  for (int i = 0; i < nLoop; ++i) {
    // The room read back between its quarter-rate samples (wrapping too).
    int q = i / kDown;
    int q1 = q + 1 < nqAll ? q + 1 : 0;
    float t = float(i % kDown) * (1.0f / kDown);
    float l = dry[size_t(i)] * dryPan.l + wet * Mix(wl[size_t(q)], wl[size_t(q1)], t);
    float r = dry[size_t(i)] * dryPan.r + wet * Mix(wr[size_t(q)], wr[size_t(q1)], t);
    out[size_t(i) * 2] = Quantise((l - dcL) * k);
    out[size_t(i) * 2 + 1] = Quantise((r - dcR) * k);
  }
  return clip;
}

}  // namespace gen

namespace {

eng::ClipPtr Cached(int slot, eng::ClipPtr (*make)()) {
  static std::mutex mu;
  static eng::ClipPtr cache[6];
  std::lock_guard<std::mutex> lock(mu);
  if (!cache[slot]) cache[slot] = make();
  return cache[slot];
}

}  // namespace

eng::ClipPtr Luozi() { return Cached(0, gen::Luozi); }
eng::ClipPtr Huizi() { return Cached(1, gen::Huizi); }
eng::ClipPtr Bianshen() { return Cached(2, gen::Bianshen); }
eng::ClipPtr Click() { return Cached(3, gen::Click); }
eng::ClipPtr Congratulate() { return Cached(4, gen::Congratulate); }
eng::ClipPtr BgMusic() { return Cached(5, gen::BgMusic); }

}  // namespace zorvat::sounds
