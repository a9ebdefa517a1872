#pragma once
// NavAgent: a follower object that carries a NavigationAgent and trails an owner: it jumps back to
// the owner once it is DistanceLimit away, and destroys itself when the owner is gone or shrunk
// to nothing. Callers give its agent destinations with SetTarget. Not networked.
// Designer-set: Owner, DistanceLimit, Show (its renderer is drawn only then).
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class NavigationAgent;
class SceneObject;
}  // namespace platform

namespace quellan {

class NavAgent : public platform::Component {
  QUELLAN_COMPONENT(NavAgent, platform::Component)
  static void Describe(platform::TypeInfo<NavAgent>& t);

  platform::Ref<platform::SceneObject> Owner;
  float DistanceLimit = 1;
  platform::Ref<platform::NavigationAgent> navMeshAgent;
  bool Show = false;

  void OnFirstRun() override;
  void OnFrame() override;
  void SetTarget(platform::Vector3 pos);
};

}  // namespace quellan
