#pragma once
// ProjectileMove: flies a visual object (a tracer) straight ahead at `Speed` metres per second every
// physics step and destroys it kLifeTime seconds after its creation. Local only; deals no damage.
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class ProjectileMove : public platform::Component {
  QUELLAN_COMPONENT(ProjectileMove, platform::Component)
  static void Describe(platform::TypeInfo<ProjectileMove>& t);

  static constexpr float kLifeTime = 2.0f;

  float Speed = 100;

  void OnCreate() override;
  void OnPhysicsStep() override;
};

}  // namespace quellan
