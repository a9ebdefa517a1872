#pragma once
// ItemSpawner: keeps up to ItemMax world items in its area (the object's scale), spawned by the
// host every timeSpawn seconds. Networked so that every peer has it; no messages, no synchronised
// values.
#include <cstdint>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class ItemSpawner : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ItemSpawner, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ItemSpawner>& t);

  bool SpawnOnStart = true;
  float timeSpawn = 120;
  std::vector<platform::TemplateRef> Item;
  int32_t ItemMax = 3;
  platform::Vector3 Offset{0, 0.1f, 0};
};

}  // namespace quellan
