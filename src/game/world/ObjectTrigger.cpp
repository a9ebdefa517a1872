/*
 * Pickup stores one character, and OnFrame then measures its distance and passes control to the
 * virtual OnStay or OnExit. GetInfo raises ShowInfo for OnGui to read, and OnPhysicsStep and
 * OnExit both lower it. A later Pickup replaces the stored character without calling OnExit.
 */
#include "game/world/ObjectTrigger.h"

#include "game/characters/CharacterSystem.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registration.h"
#include "platform/ui/gui/Gui.h"
#include "platform/ui/gui/GuiSkin.h"

namespace quellan {

QUELLAN_REGISTER(ObjectTrigger)

void ObjectTrigger::Describe(platform::TypeInfo<ObjectTrigger>& t) {
  t.Field("ActiveText", &ObjectTrigger::ActiveText);
  t.Field("DistanceLimit", &ObjectTrigger::DistanceLimit);
  t.Field("Offset", &ObjectTrigger::Offset);
  t.Field("ShowInfo", &ObjectTrigger::ShowInfo);
  t.Field("characterTemp", &ObjectTrigger::characterTemp);
  t.Handler("GetInfo", &ObjectTrigger::GetInfo);
  t.Handler("Pickup", &ObjectTrigger::Pickup);
}

void ObjectTrigger::OnFrame() {
  const CharacterSystem* user = characterTemp.Get();
  if (!user) return;
  const float distance = (Transform().Position() - (user->Transform().Position() + Offset)).Magnitude();
  if (distance <= DistanceLimit)
    OnStay();
  else
    OnExit();
}

void ObjectTrigger::OnPhysicsStep() { ShowInfo = false; }

void ObjectTrigger::OnGui() {
  if (!ShowInfo) return;
  const platform::Camera* camera = platform::Camera::Main();
  if (!camera) return;
  const platform::Vector3 screen = camera->WorldToScreenPoint(Transform().Position() + Offset);
  // A copy, so the alignment set below does not alter the skin's own style.
  platform::GuiStyle label = platform::Gui::Skin().Label;
  label.Alignment = platform::TextAnchor::MiddleCenter;
  // Subtracting from the screen height flips the vertical axis: at height 1080, y 300 becomes 780.
  platform::Gui::Label({screen.x, platform::Gui::ScreenHeight() - screen.y, kLabelWidth, kLabelHeight},
                       ActiveText, label);
}

void ObjectTrigger::OnStay() {}

// An override must still clear characterTemp, or OnFrame calls OnExit again every frame the user
// stays out of range.
void ObjectTrigger::OnExit() {
  characterTemp = nullptr;
  ShowInfo = false;
}

void ObjectTrigger::GetInfo() { ShowInfo = true; }

void ObjectTrigger::Pickup(CharacterSystem& character) { characterTemp = &character; }

}  // namespace quellan
