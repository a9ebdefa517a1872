#pragma once
// FPSRayActive: the hit finder on a character's root. Shots and swings become physics queries and
// the hits go out as "OnHit" with a DamagePackage; receivers decide what a hit means. Every peer
// replays the same shot, so a pellet pattern comes only from the one-byte seed. The look and use
// rays (3 m) send "GetInfo", "Pickup" and "PickupLocal" to every collider they meet, unsorted.
#include <cstdint>
#include <string>
#include <vector>

#include "game/combat/HitFinder.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class SceneObject;
}

namespace quellan {

class FPSRayActive : public platform::Component, public HitFinder {
  QUELLAN_COMPONENT(FPSRayActive, platform::Component)
  static void Describe(platform::TypeInfo<FPSRayActive>& t);

  std::vector<std::string> IgnoreTag{"Player"};    // passed through by shots
  std::vector<std::string> DestroyerTag{"scene"};  // a pellet stops at the first of these

  bool ShootRay(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id,
                uint8_t team) override;
  bool Overlap(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage, float distance,
               float dot, int32_t id, uint8_t team) override;
  bool OverlapTest(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage, float distance,
                   float dot, int32_t id, uint8_t team) override;

  // Test shots and the single-hit family: the same pellets as ShootRay.
  bool ShootRayTest(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                    uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id,
                    uint8_t team);
  bool ShootSingleRay(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                      uint8_t seed, uint8_t damage, float distance, int32_t id, uint8_t team);
  bool ShootSingleRayTest(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                          uint8_t seed, uint8_t damage, float distance, int32_t id, uint8_t team);
  void ShootRayOnce(platform::Vector3 origin, platform::Vector3 direction, int32_t id, uint8_t team);

  // The look ray of the local player, every frame; the use rays on the host and on the user's peer.
  void CheckingRay(platform::Vector3 origin, platform::Vector3 direction) override;
  void ActiveRay(platform::Vector3 origin, platform::Vector3 direction) override;
  void ActiveLocalRay(platform::Vector3 origin, platform::Vector3 direction) override;

  bool tagCheck(const platform::SceneObject& object) const;
  bool tagDestroyerCheck(const platform::SceneObject& object) const;

  // The pellet directions a shot of `num` pellets with that spread and seed takes.
  static std::vector<platform::Vector3> PelletDirections(platform::Vector3 direction, uint8_t num,
                                                         uint8_t spread, uint8_t seed);

 private:
  bool IsSelf(const platform::SceneObject& object) const;
  // ShootRay and ShootRayTest: all hits per pellet, nearest first, with tags and penetration.
  bool CastPellets(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                   uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team,
                   const char* message);
  // ShootSingleRay and its test: the nearest collider per pellet, nothing excluded.
  bool CastNearest(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                   uint8_t seed, uint8_t damage, float distance, int32_t id, uint8_t team,
                   const char* message);
  // Sends `message` with this character to every collider on a use-length ray.
  void UseRay(platform::Vector3 origin, platform::Vector3 direction, const char* message);
  // Overlap and OverlapTest share the sphere and cone; `deliver` sends the hits.
  bool Swing(platform::Vector3 origin, platform::Vector3 forward, uint8_t damage, float radius, float dot,
             int32_t id, uint8_t team, bool deliver);
};

}  // namespace quellan
