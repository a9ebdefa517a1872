/*
 * Registers the blast settings as plain fields; Describe lists just what Explosion adds, while the
 * owner's id and team are described by DamageBase.
 */
#include "game/combat/Explosion.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(Explosion)

void Explosion::Describe(platform::net::NetTypeInfo<Explosion>& t) {
  t.Field("IgnoreTeam", &Explosion::IgnoreTeam);
  t.Field("Duration", &Explosion::Duration);
  t.Field("Force", &Explosion::Force);
  t.Field("Radius", &Explosion::Radius);
  t.Field("Damage", &Explosion::Damage);
  t.Field("BlockerTag", &Explosion::BlockerTag);
}

}  // namespace quellan
