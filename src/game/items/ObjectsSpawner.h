#pragma once
// ObjectsSpawner: keeps up to ObjMax networked objects (crates, enemies) in its area, like
// ItemSpawner, but it tries a spawn whenever timeSpawn has passed since its last try below the
// maximum: once that delay has passed while full, a freed slot is refilled the very next frame.
// Host-only like ItemSpawner. No messages, no synchronised values.
// Designer-set: SpawnOnStart, timeSpawn, Obj, ObjMax, Offset, PlaceOnGround. Runtime (host): the rest.
#include <cstdint>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/scene/Ref.h"

namespace platform {
class SceneObject;
}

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
  float timeTemp = 0;
  // The live objects it made; destroyed ones are dropped at every count.
  std::vector<platform::Ref<platform::SceneObject>> itemList;
  int32_t ObjectsNumber = 0;

  void OnCreate() override;
  void OnStartHost() override;
  void OnFirstRun() override;
  void OnFrame() override;

  // Host: below the maximum, one object of a template drawn among those that exist; the try
  // restarts the delay whether or not an object came of it.
  void Spawn();
  void ObjectExistCheck();
  // The ground below `position` when PlaceOnGround, else `position`.
  platform::Vector3 DetectGround(platform::Vector3 position);

 private:
  void SpawnOnceAtStart();
  bool started_ = false;
};

}  // namespace quellan
