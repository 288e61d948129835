#pragma once
#include <deque>

#include "engine/object.h"

namespace eng {

// A fading ribbon behind a moving object. Samples record the object's world
// position at a given time; UpdateTrail drops those older than `duration`.
class Trail : public Component {
 public:
  struct Sample {
    Vec3 position;
    float time;
  };

  float duration = 0.35f;  // seconds; a trail with duration <= 0 draws nothing
  float width = 0.5f;      // world units at the head
  Color startColor{1, 1, 1, 0.8f};
  Color endColor{1, 1, 1, 0};

  void AddSample(float time);
  void UpdateTrail(float now, float step);
  void Clear() { samples_.clear(); }
  const std::deque<Sample>& samples() const { return samples_; }
  float lastUpdate() const { return lastUpdate_; }

  // A ribbon is only worth drawing when the object actually moved.
  bool Visible() const;

  size_t maxSamples = 4096;  // bound on memory if nothing ever expires

 private:
  std::deque<Sample> samples_;
  float lastUpdate_ = 0;
};

}  // namespace eng
