#pragma once

#include <vector>

namespace platform {

// A float over time, cubic Hermite between keys. Before the first key it holds the first value, after
// the last key the last value; an empty curve is 0.
class KeyedCurve {
 public:
  struct Key {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes in value per unit time arriving at and leaving the key. An infinite slope on either side
    // of a segment makes it a step that holds the earlier key's value.
    float inTangent = 0.0f;
    float outTangent = 0.0f;
  };

  KeyedCurve() = default;
  // Keys are sorted by time; keys sharing a time keep their order and form a step.
  explicit KeyedCurve(std::vector<Key> keys);

  // Inserts after any keys at the same time and returns the new key's index.
  int AddKey(const Key& key);
  // A key with flat tangents.
  int AddKey(float time, float value) { return AddKey(Key{time, value, 0.0f, 0.0f}); }

  float Evaluate(float time) const;
  const std::vector<Key>& Keys() const { return keys_; }

  static KeyedCurve Constant(float timeStart, float timeEnd, float value);
  // A straight line through both keys (and flat beyond them).
  static KeyedCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Flat tangents at both keys: an S-shaped ease.
  static KeyedCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

 private:
  std::vector<Key> keys_;
};

}  // namespace platform
