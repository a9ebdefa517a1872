#include "platform/math/KeyedCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace platform {

namespace {

bool TimeBefore(float time, const KeyedCurve::Key& key) { return time < key.time; }

}  // namespace

KeyedCurve::KeyedCurve(std::vector<Key> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

int KeyedCurve::AddKey(const Key& key) {
  const auto position = std::upper_bound(keys_.begin(), keys_.end(), key.time, TimeBefore);
  // Insertion may reallocate, so begin() is only valid once it has returned.
  const auto inserted = keys_.insert(position, key);
  return static_cast<int>(inserted - keys_.begin());
}

float KeyedCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (time >= keys_.back().time) return keys_.back().value;
  // Negated so NaN also lands here rather than in the search below.
  if (!(time >= keys_.front().time)) return keys_.front().value;

  // First key strictly after time: at a shared time this picks the last of the group, so steps are
  // continuous from the right. Both neighbours exist because front <= time < back.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time, TimeBefore);
  const Key& k0 = *(next - 1);
  const Key& k1 = *next;
  if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;

  const float span = k1.time - k0.time;  // > 0: k0.time <= time < k1.time
  const float s = (time - k0.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are per unit time, so they scale by the segment length in the unit-interval basis.
  return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

KeyedCurve KeyedCurve::Constant(float timeStart, float timeEnd, float value) {
  return KeyedCurve({Key{timeStart, value, 0.0f, 0.0f}, Key{timeEnd, value, 0.0f, 0.0f}});
}

KeyedCurve KeyedCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  const float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
  return KeyedCurve({Key{timeStart, valueStart, slope, slope}, Key{timeEnd, valueEnd, slope, slope}});
}

KeyedCurve KeyedCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  return KeyedCurve({Key{timeStart, valueStart, 0.0f, 0.0f}, Key{timeEnd, valueEnd, 0.0f, 0.0f}});
}

}  // namespace platform
