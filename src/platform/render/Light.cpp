/*
 * Describes the light's fields for registration and keeps it listed in its world's RenderSystem
 * while enabled; disabling skips the removal when that service is absent.
 */
#include "platform/render/Light.h"

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(Light)

void Light::Describe(TypeInfo<Light>& t) {
  t.Field("Color", &Light::Color);
  t.Field("Intensity", &Light::Intensity);
}

void Light::OnEnabled() { RenderSystem::Of(Object().OwnerWorld()).Add(*this); }

void Light::OnDisabled() {
  if (auto* render = Object().OwnerWorld().FindService<RenderSystem>()) render->Remove(*this);
}

}  // namespace platform
