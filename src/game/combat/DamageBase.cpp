/*
 * Registers the owner's id and team as synchronised values, each under a bit number of its own.
 */
#include "game/combat/DamageBase.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(DamageBase)

void DamageBase::Describe(platform::net::NetTypeInfo<DamageBase>& t) {
  t.Synced("OwnerID", &DamageBase::OwnerID, /*bit*/ 0);
  t.Synced("OwnerTeam", &DamageBase::OwnerTeam, 1);
}

}  // namespace quellan
