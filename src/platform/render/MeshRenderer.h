#pragma once
// MeshRenderer: draws a primitive mesh ("box", "sphere", "capsule", "cylinder", "plane", "cone")
// with its material's colour, lit by the sun and the ambient light. Disabling the component hides
// it. Below an AnimationController, limbs named for the procedural poses turn with the state (the
// limb and controller are found each time the renderer is enabled).
#include <string_view>

#include "platform/content/AssetRef.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {

class AnimationController;

class MeshRenderer : public Component {
  QUELLAN_COMPONENT(MeshRenderer, Component)
  static void Describe(TypeInfo<MeshRenderer>& t);

  MeshAsset Mesh = {"box"};
  platform::Material Material;

  void SetColor(std::string_view property, const platform::Color& value) {
    Material.SetColor(property, value);
  }
  platform::Color GetColor(std::string_view property) const { return Material.GetColor(property); }

  // The controller whose pose moves this renderer and the limb it moves with (both may be null).
  AnimationController* PoseController() const { return poseController_.Get(); }
  SceneObject* PoseLimb() const { return poseLimb_.Get(); }

  void OnEnabled() override;
  void OnDisabled() override;

 private:
  Ref<AnimationController> poseController_;
  Ref<SceneObject> poseLimb_;
};

}  // namespace platform
