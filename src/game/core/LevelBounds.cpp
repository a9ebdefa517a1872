/*
 * Folds the world boxes of solid colliders into one box and widens it once at the end, so later
 * position checks are plain comparisons against stored corners.
 */
#include "game/core/LevelBounds.h"

#include <algorithm>
#include <cmath>

#include "game/core/PlayRules.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

namespace quellan {

LevelBounds LevelBounds::Measure(platform::World& world) {
  LevelBounds bounds;
  for (const platform::Collider* collider : world.FindAll<platform::Collider>()) {
    platform::Vector3 low, high;
    if (collider->IsTrigger || !collider->WorldBounds(low, high)) continue;
    // The first box is copied, not merged, so the corners' initial values cannot stretch the
    // result.
    if (bounds.empty_) {
      bounds.min_ = low;
      bounds.max_ = high;
      bounds.empty_ = false;
      continue;
    }
    bounds.min_ = platform::Vector3(std::min(bounds.min_.x, low.x), std::min(bounds.min_.y, low.y),
                                    std::min(bounds.min_.z, low.z));
    bounds.max_ = platform::Vector3(std::max(bounds.max_.x, high.x), std::max(bounds.max_.y, high.y),
                                    std::max(bounds.max_.z, high.z));
  }
  if (bounds.empty_) return bounds;
  const float margin = PlayRules::kLevelMarginMetres;
  // Colliders spanning y 0 to 10 give a box from -50 to 210.
  bounds.min_ = bounds.min_ - platform::Vector3(margin, margin, margin);
  bounds.max_ = bounds.max_ + platform::Vector3(margin, PlayRules::kLevelCeilingMetres, margin);
  return bounds;
}

bool LevelBounds::Contains(const platform::Vector3& p) const {
  // Tested before emptiness, so a NaN coordinate is refused even where no collider bounds the
  // level.
  if (!p.IsFinite()) return false;
  if (empty_) return true;
  return p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z && p.z <= max_.z;
}

}  // namespace quellan
