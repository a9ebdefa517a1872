#pragma once
// ItemSpawner: keeps up to ItemMax world items in its area (the object's x and z scales), on the
// ground below a random whole-metre point. The host spawns one every timeSpawn seconds while below
// the maximum; after being full it waits a whole timeSpawn from the moment a slot frees. Its
// NetIdentity is host-only (set when it is created), so clients drop a networked level copy; a
// level's template copy is no networked object and acts on the host alone. Off the network it acts
// as its own host. No messages, no synchronised values.
// Designer-set: SpawnOnStart, timeSpawn, Item, ItemMax, Offset. Runtime (host): the rest.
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

class ItemSpawner : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ItemSpawner, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ItemSpawner>& t);

  bool SpawnOnStart = true;
  float timeSpawn = 120;
  std::vector<platform::TemplateRef> Item;
  int32_t ItemMax = 3;
  platform::Vector3 Offset{0, 0.1f, 0};
  float timeTemp = 0;
  // The live items it made; destroyed ones are dropped at every count.
  std::vector<platform::Ref<platform::SceneObject>> itemList;
  bool full = false;
  int32_t ObjectsNumber = 0;

  void OnCreate() override;
  void OnStartHost() override;
  void OnFirstRun() override;
  void OnFrame() override;

  // Host: one item of a template drawn among those that exist, with the template's tag and quantity.
  void Spawn();
  void ObjectExistCheck();
  platform::Vector3 DetectGround(platform::Vector3 position);

 private:
  void SpawnOnceAtStart();
  bool started_ = false;
};

}  // namespace quellan
