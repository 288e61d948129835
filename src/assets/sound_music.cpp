// Music: the plucked-string loop.
#include "assets/sound_synth.h"

#include <cstring>
#include <memory>

namespace zorvat::sounds::gen {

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

int MusicLength(int periods) { return Samples(kBars * 4 * kBeat) * std::max(periods, 1); }

std::vector<float> MusicDry(int periods, bool wrap) {
  std::vector<float> dry(size_t(MusicLength(periods)), 0.0f);
  AddMusicDry(periods, wrap, dry.data());
  return dry;
}

void AddMusicDry(int periods, bool wrap, float* dry) {
  // A zither tune on the open strings of a D-tuned guzheng (D E F# A B),
  // 12 bars at 95 beats a minute: 30.3 s.
  const float beat = kBeat;
  constexpr int bars = kBars;
  const int nLoop = MusicLength(1);
  const int total = MusicLength(periods);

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
        float* __restrict d = dry + start;
        const float* __restrict p = note.data();
        for (int i = 0; i < first; ++i) d[i] += e.vel * p[i];
        if (!wrap) continue;
        d = dry - first;  // the rest rings on from the start
        for (int i = first; i < len; ++i) d[i] += e.vel * p[i];
      }
  }
}

namespace {

// A small room at a quarter of the rate: warm and dark, and a quarter of
// the cost. Two combs and an allpass per side make the stereo.
constexpr int kDown = 4;

struct Room {
  Comb cl1{1557 / kDown, 0.72f, 0.3f}, cl2{1617 / kDown, 0.70f, 0.3f};
  Comb cr1{1491 / kDown, 0.72f, 0.3f}, cr2{1687 / kDown, 0.70f, 0.3f};
  AllPass al{556 / kDown}, ar{441 / kDown};
  void Run(float in, float& l, float& r) {
    l = al.Run(cl1.Run(in) + cl2.Run(in));
    r = ar.Run(cr1.Run(in) + cr2.Run(in));
  }
};

}  // namespace

eng::ClipPtr BgMusic() {
  // The dry mix is written modulo the loop's length, so what rings past the
  // end lands on the start, and the room is warmed up with the loop's end:
  // the loop has no seam.
  const int nLoop = MusicLength(1);
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = "bgmusic";
  clip->sampleRate = kRate;
  clip->channels = 2;
  clip->samples.resize(size_t(nLoop) * 2);
  // The dry mix is made in the clip's own memory, a float where each frame's
  // two samples will be, and each frame is written over its dry sample once
  // that is read (the room reads a few ahead, never behind): the music never
  // needs room for itself twice.
  static_assert(sizeof(float) == 2 * sizeof(int16_t));
  float* dry = reinterpret_cast<float*>(clip->samples.data());
  std::uninitialized_fill_n(dry, nLoop, 0.0f);
  AddMusicDry(1, true, dry);

  // The room's input, sample q: the mean of dry samples 4q..4q+3.
  const int nqAll = (nLoop + kDown - 1) / kDown;
  auto quarter = [&](int q) {
    float sum = 0;
    for (int i = q * kDown; i < std::min(nLoop, (q + 1) * kDown); ++i) sum += dry[size_t(i)] * (1.0f / kDown);
    return sum;
  };
  // Warm the room up on the loop's last two seconds (its echoes are gone
  // well within that), so at the seam it holds what the end left in it.
  Room room;
  const int warm = std::min(nqAll, Samples(2.0f) / kDown);
  float l = 0, r = 0;
  for (int q = nqAll - warm; q < nqAll; ++q) room.Run(quarter(q), l, r);
  const Room warmed = room;

  // The room runs twice from there, the same each time: once for its level
  // and offset, once into the clip; nothing of it is kept at full length.
  const float wet = 0.22f;
  const Pan dryPan(0.0f);
  float dryPeak = 1e-9f, wetPeak = 0;
  double drySum = 0, wlSum = 0, wrSum = 0;
  for (size_t i = 0; i < size_t(nLoop); i += 4096) {
    float part = 0;
    for (size_t j = i; j < std::min(size_t(nLoop), i + 4096); ++j)
      dryPeak = std::max(dryPeak, std::fabs(dry[j])), part += dry[j];
    drySum += part;
  }
  float firstL = 0, firstR = 0;  // the room's first sample, read again past the end
  for (int q = 0; q < nqAll; ++q) {
    room.Run(quarter(q), l, r);
    if (q == 0) firstL = l, firstR = r;
    wetPeak = std::max({wetPeak, std::fabs(l), std::fabs(r)});
    wlSum += l, wrSum += r;
  }
  const float dcL = float(drySum / nLoop) * dryPan.l + wet * float(wlSum / nqAll);
  const float dcR = float(drySum / nLoop) * dryPan.r + wet * float(wrSum / nqAll);
  const float bound = dryPeak * std::max(dryPan.l, dryPan.r) + wet * wetPeak + std::max(std::fabs(dcL), std::fabs(dcR));
  const float k = 0.7f * 32767.0f / bound;
  room = warmed;
  // The room's samples q and q + 1 (wrapping), read back between them.
  float l0 = 0, r0 = 0, l1 = firstL, r1 = firstR;
  room.Run(quarter(0), l0, r0);
  if (nqAll > 1) room.Run(quarter(1), l1, r1);
  for (int i = 0; i < nLoop; ++i) {
    const int q = i / kDown;
    if (i > 0 && i % kDown == 0) {
      l0 = l1, r0 = r1;
      if (q + 1 < nqAll) room.Run(quarter(q + 1), l1, r1);
      else l1 = firstL, r1 = firstR;
    }
    float t = float(i % kDown) * (1.0f / kDown);
    float left = dry[size_t(i)] * dryPan.l + wet * Mix(l0, l1, t);
    float right = dry[size_t(i)] * dryPan.r + wet * Mix(r0, r1, t);
    const int16_t frame[2] = {Quantise((left - dcL) * k), Quantise((right - dcR) * k)};
    std::memcpy(dry + i, frame, sizeof frame);
  }
  return clip;
}

}  // namespace zorvat::sounds::gen
