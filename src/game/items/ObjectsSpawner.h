#pragma once
// ObjectsSpawner: keeps up to ObjMax networked objects (enemies, crates) around it, spawned by the
// host every timeSpawn seconds. Networked so that every peer has it; no messages, no synchronised
// values.
#include <cstdint>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class ObjectsSpawner : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ObjectsSpawner, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ObjectsSpawner>& t);

  bool SpawnOnStart = true;
  float timeSpawn = 120;
  std::vector<platform::TemplateRef> Obj;
  int32_t ObjMax = 3;
  platform::Vector3 Offset{0, 0.1f, 0};
  bool PlaceOnGround = true;
};

}  // namespace quellan
