#pragma once
// HitFinder: what a character needs of its hit finder. The finder casts an attack and delivers the
// hits to whatever it strikes ("OnHit" with a DamagePackage); each call returns true when at least
// one valid target was struck. OverlapTest casts the same cone for local effects only.
#include <cstdint>

#include "platform/math/Vector3.h"

namespace quellan {

class HitFinder {
 public:
  virtual ~HitFinder() = default;
  virtual bool ShootRay(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                        uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id,
                        uint8_t team) = 0;
  virtual bool Overlap(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage, float distance,
                       float dot, int32_t id, uint8_t team) = 0;
  virtual bool OverlapTest(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage,
                           float distance, float dot, int32_t id, uint8_t team) = 0;
  // The use rays: the look ray ("GetInfo"), the host's use ("Pickup" with the character) and the
  // user's own peer's use ("PickupLocal").
  virtual void CheckingRay(platform::Vector3 origin, platform::Vector3 direction) = 0;
  virtual void ActiveRay(platform::Vector3 origin, platform::Vector3 direction) = 0;
  virtual void ActiveLocalRay(platform::Vector3 origin, platform::Vector3 direction) = 0;
};

}  // namespace quellan
