#pragma once
// Projectile: a thrown or fired object with a fuse; when it goes it leaves Spawn behind (the
// explosion). Only the DamageBase block travels. Designer-set: Duration (seconds), Spawn.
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
};

}  // namespace quellan
