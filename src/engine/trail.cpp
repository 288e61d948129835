/*
 * Keeps positions in the order they were added: samples enter at the back, and expired or surplus
 * ones leave from the front, so times must not decrease.
 */
#include "engine/trail.h"

#include "engine/engine.h"

namespace eng {

namespace {
bool Moved(const Vec3& a, const Vec3& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  // Squared distance: a move counts only beyond about 0.0001 world units.
  return dx * dx + dy * dy > 1e-8f;
}
}  // namespace

void Trail::AddSample(float time) {
  Vec3 p = gameObject()->position();
  samples_.push_back({p, time});
  while (samples_.size() > maxSamples) samples_.pop_front();
}

void Trail::UpdateTrail(float now, float step) {
  lastUpdate_ = now;
  while (!samples_.empty() && samples_.front().time < now - duration) samples_.pop_front();
  // A ribbon still fading needs the next frame; a still piece's does not.
  if (Visible() && Engine::Exists()) Engine::Get().KeepAwake();
}

bool Trail::Visible() const {
  if (duration <= 0 || samples_.size() < 2) return false;
  const Vec3& head = samples_.back().position;
  // Any sample away from the newest counts, so an object back at its start still shows its ribbon.
  for (const auto& s : samples_)
    if (Moved(s.position, head)) return true;
  return false;
}

}  // namespace eng
