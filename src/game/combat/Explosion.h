#pragma once
// Explosion: acts once, in its first frame (after whoever created it has set its owner): every
// collider within `Radius` gets a ray from the centre toward its object, and every collider on that
// ray is pushed (when it has a rigid body) and receives "OnHit" with a DamagePackage of `Damage`.
// Nothing stops a ray, so walls are struck and so is what stands behind them; an object receives one
// hit per ray that crosses one of its colliders. It runs on every peer; the receivers decide on
// health (only the host's change it). Then it destroys itself locally after `Duration`.
//  Synchronised: the DamageBase block only (an explosion is normally local, created by a
//  Projectile). Designer-set: IgnoreTeam (true: hits carry the owner's team; false: team 0),
//  Duration, Force (push strength and length of the hit direction), Radius, Damage, BlockerTag.
#include <cstdint>
#include <string>
#include <vector>

#include "game/combat/DamageBase.h"
#include "platform/math/Vector3.h"

namespace quellan {

struct DamagePackage;

class Explosion : public DamageBase {
  QUELLAN_COMPONENT(Explosion, DamageBase)
  static void Describe(platform::net::NetTypeInfo<Explosion>& t);

  static constexpr float kRayMargin = 0.2f;
  static constexpr float kUpwardsModifier = 3.0f;

  bool IgnoreTeam = false;
  float Duration = 3;
  float Force = 100;
  float Radius = 30;
  uint8_t Damage = 100;
  std::vector<std::string> BlockerTag{"Scene"};

  void OnFirstRun() override;

  bool tagDestroyerCheck(std::string tag) const;
  // Pushes and strikes everything in reach, once.
  void Explode();

 private:
  void Strike(const platform::Vector3& centre, const platform::Vector3& toward, float length);
  DamagePackage HitPackage(const platform::Vector3& point, const platform::Vector3& normal,
                           const platform::Vector3& toward) const;
};

}  // namespace quellan
