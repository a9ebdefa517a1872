#pragma once
// Projectile: a thrown or fired object with a fuse. The host destroys it on the network `Duration`
// seconds after its creation (clients' copies go when that destruction reaches them); wherever a
// copy is destroyed it leaves `Spawn` (the explosion) behind, created locally on that peer with the
// thrower's OwnerID and OwnerTeam, so every peer runs its own explosion.
//  Synchronised: the DamageBase block only. Designer-set: Duration (seconds), Spawn.
//  Local: timeTemp (creation time), isQuitting (set when the program quits: nothing is left behind).
#include "game/combat/DamageBase.h"
#include "platform/content/TemplateRef.h"

namespace quellan {

class Projectile : public DamageBase {
  QUELLAN_COMPONENT(Projectile, DamageBase)
  static void Describe(platform::net::NetTypeInfo<Projectile>& t);

  float Duration = 3;
  platform::TemplateRef Spawn;
  float timeTemp = 0;
  bool isQuitting = false;

  void OnCreate() override;
  void OnFrame() override;
  void OnAppQuit() override;
  void OnDestroyed() override;

  // Destroys the projectile on the network; only the host can.
  void OnDead();

 private:
  void LeaveSpawnBehind();
};

}  // namespace quellan
