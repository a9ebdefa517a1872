#pragma once
// LevelBounds: the box a character of the loaded level can be in: the box around every solid
// collider, widened by PlayRules::kLevelMarginMetres sideways and below and kLevelCeilingMetres
// above. A level without colliders bounds nothing. Measured once by whoever needs it; levels do
// not grow while they run.
#include "platform/math/Vector3.h"

namespace platform {
class World;
}

namespace quellan {

class LevelBounds {
 public:
  static LevelBounds Measure(platform::World& world);

  // False for a position outside the box or with a coordinate that is not finite.
  bool Contains(const platform::Vector3& position) const;
  bool Empty() const { return empty_; }
  const platform::Vector3& Min() const { return min_; }
  const platform::Vector3& Max() const { return max_; }

 private:
  platform::Vector3 min_;
  platform::Vector3 max_;
  bool empty_ = true;
};

}  // namespace quellan
