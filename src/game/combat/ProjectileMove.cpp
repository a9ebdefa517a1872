/*
 * Books the object's removal once at creation, then shifts its position directly on each physics
 * step, so no age is tracked here.
 */
#include "game/combat/ProjectileMove.h"

#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

QUELLAN_REGISTER(ProjectileMove)

void ProjectileMove::Describe(platform::TypeInfo<ProjectileMove>& t) {
  t.Field("Speed", &ProjectileMove::Speed);
}

void ProjectileMove::OnCreate() { Object().OwnerWorld().Destroy(Object(), kLifeTime); }

void ProjectileMove::OnPhysicsStep() {
  platform::Transform& pose = Transform();
  // Scaling by the fixed step keeps Speed per second: at 100, a 0.02 s step advances 2 metres.
  pose.SetPosition(pose.Position() + pose.Forward() * (Speed * platform::Clock::FixedStep()));
}

}  // namespace quellan
