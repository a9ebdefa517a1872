#pragma once
// DamageBase: what an object that deals damage for a player carries (projectiles, explosions):
//  bits 0-1: OwnerID (the responsible player's id), OwnerTeam. No behaviour of its own.
#include <cstdint>

#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class DamageBase : public platform::net::NetComponent {
  QUELLAN_COMPONENT(DamageBase, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<DamageBase>& t);

  platform::net::Synced<int32_t> OwnerID = 0;
  platform::net::Synced<uint8_t> OwnerTeam = 0;
};

}  // namespace quellan
