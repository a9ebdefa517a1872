/*
 * Enters the renderer in its World's RenderSystem while it is enabled, and finds which limb and
 * AnimationController should move it.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/anim/AnimationController.h"
#include "platform/anim/ProceduralPose.h"
#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(MeshRenderer)

void MeshRenderer::Describe(TypeInfo<MeshRenderer>& t) {
  t.Field("Mesh", &MeshRenderer::Mesh);
  t.Field("Material", &MeshRenderer::Material);
}

// Walks from this object to the root. For a mesh below limb L below controller C, L is kept first
// and the walk stops at C.
void MeshRenderer::OnEnabled() {
  poseController_.Reset();
  poseLimb_.Reset();
  // The nearest limb at or above this object, and the controller above that.
  for (platform::Transform* t = &Transform(); t; t = t->Parent()) {
    SceneObject& object = t->Object();
    if (auto* controller = object.Get<AnimationController>()) {
      if (poseLimb_) poseController_ = controller;
      break;
    }
    if (!poseLimb_ && ProceduralPose::IsLimb(object.Name())) poseLimb_ = &object;
  }
  // A limb without a controller has no pose to follow, so both are set or neither is.
  if (!poseController_) poseLimb_.Reset();
  RenderSystem::Of(Object().OwnerWorld()).Add(*this);
}

// Uses FindService because Of would create a RenderSystem merely to remove from it.
void MeshRenderer::OnDisabled() {
  if (auto* render = Object().OwnerWorld().FindService<RenderSystem>()) render->Remove(*this);
}

}  // namespace platform
