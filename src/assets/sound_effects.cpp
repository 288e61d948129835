// Effects: the landing click, the return whoosh, the shimmer, the tick and the fanfare.
#include "assets/sound_synth.h"

namespace zorvat::sounds::gen {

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

}  // namespace zorvat::sounds::gen
