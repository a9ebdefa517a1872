#pragma once
// BotSight: what a bot sees from its eye, the way a person sees the screen: a character counts
// only when it stands in front within range and the first thing a ray toward its chest meets is
// part of it (a tree, a wall or the ground in between hides it). The bot's own object tree never
// blocks its view.
#include <cstdint>

#include "platform/math/Vector3.h"

namespace platform {
class Transform;
class World;
}  // namespace platform

namespace quellan {

class DamageManager;

class BotSight {
 public:
  static constexpr float kChestHeight = 1.2f;

  // The nearest live character other than `self` and `ignored`, not of its non-zero `team`, within
  // `range` and `halfAngle` degrees of `forward` and in plain view from `eye`; null when none.
  static DamageManager* FindTarget(platform::World& world, const platform::Transform& self, uint8_t team,
                                   const DamageManager* ignored, const platform::Vector3& eye,
                                   const platform::Vector3& forward, float range, float halfAngle);
  // Whether the ray from `eye` along `forward` meets `target` first, within `range`.
  static bool Aims(const platform::Transform& self, const DamageManager& target, const platform::Vector3& eye,
                   const platform::Vector3& forward, float range);
  static platform::Vector3 AimPoint(const DamageManager& target);

 private:
  // The character the first thing on the ray belongs to, or null (terrain, a tree, a wall, nothing).
  static const DamageManager* FirstSeen(const platform::Transform& self, const platform::Vector3& eye,
                                        const platform::Vector3& direction, float range);
};

}  // namespace quellan
