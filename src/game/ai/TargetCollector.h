#pragma once
// TargetCollector: the objects that carried one tag at the last refresh, for the AI's target scans.
// Entries are references: an object destroyed since then reads as empty and callers skip it.
#include <string>
#include <vector>

#include "platform/scene/Ref.h"

namespace platform {
class SceneObject;
class World;
}  // namespace platform

namespace quellan {

class TargetCollector {
 public:
  TargetCollector() = default;
  TargetCollector(platform::World& world, const std::string& tag) { SetTarget(world, tag); }

  std::vector<platform::Ref<platform::SceneObject>> Targets;
  bool IsActive = false;  // asked for since the last refresh

  // Fills Targets with every active object tagged `tag`, in creation order.
  void SetTarget(platform::World& world, const std::string& tag);
  void Clear() { Targets.clear(); }
};

}  // namespace quellan
