#pragma once
// ItemCooker: a cooking station that turns its inventory's ingredients into dishes on the host.
// On every peer; no messages, no synchronised values. Designer-set: UpdateInterval (seconds).
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class ItemCooker : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ItemCooker, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ItemCooker>& t);

  float UpdateInterval = 1;
  float timeTmp = 0;
};

}  // namespace quellan
