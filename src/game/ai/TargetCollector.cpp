/*
 * Rebuilds the list from scratch at each call, so objects that lost the tag drop out.
 */
#include "game/ai/TargetCollector.h"

#include "platform/core/World.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

void TargetCollector::SetTarget(platform::World& world, const std::string& tag) {
  Targets.clear();
  for (platform::SceneObject* found : world.FindAllByTag(tag)) Targets.emplace_back(found);
}

}  // namespace quellan
