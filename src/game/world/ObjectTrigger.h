#pragma once
// ObjectTrigger: the base of things a player uses by looking at them. The look ray's "GetInfo" shows
// ActiveText as a label at the trigger (position + Offset) until the next physics step, so the label
// stays only while the ray keeps arriving. The use ray's "Pickup" (on the host) remembers the user
// in characterTemp while it stays within DistanceLimit; every frame within it calls OnStay, beyond
// it OnExit, which forgets the user. Designer-set: ActiveText, DistanceLimit, Offset.
// Presentation: ShowInfo.
#include <string>

#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class CharacterSystem;

class ObjectTrigger : public platform::Component {
  QUELLAN_COMPONENT(ObjectTrigger, platform::Component)
  static void Describe(platform::TypeInfo<ObjectTrigger>& t);

  static constexpr float kLabelWidth = 200;
  static constexpr float kLabelHeight = 60;

  std::string ActiveText = "Interactive";
  bool ShowInfo = false;
  float DistanceLimit = 2;
  platform::Vector3 Offset;
  platform::Ref<CharacterSystem> characterTemp;

  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnGui() override;

  virtual void OnStay();
  virtual void OnExit();
  // Handlers "GetInfo" and "Pickup".
  virtual void GetInfo();
  virtual void Pickup(CharacterSystem& character);
};

}  // namespace quellan
