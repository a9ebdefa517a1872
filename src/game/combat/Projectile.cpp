/*
 * Registers the component and lists Duration and Spawn by name; timeTemp and isQuitting stay
 * unlisted.
 */
#include "game/combat/Projectile.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(Projectile)

void Projectile::Describe(platform::net::NetTypeInfo<Projectile>& t) {
  t.Field("Duration", &Projectile::Duration);
  t.Field("Spawn", &Projectile::Spawn);
}

}  // namespace quellan
