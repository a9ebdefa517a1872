/*
 * Finds the receiver of look-at texts by asking the world's objects in turn for the interface,
 * passing over inactive and dying ones.
 */
#include "game/items/ItemInfoDisplay.h"

#include "platform/core/World.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

ItemInfoDisplay* ItemInfoDisplay::Find(const platform::World& world) {
  for (platform::SceneObject* object : world.Objects()) {
    if (object->IsDestroying() || !object->ActiveInHierarchy()) continue;
    if (auto* display = object->Get<ItemInfoDisplay>()) return display;
  }
  return nullptr;
}

}  // namespace quellan
