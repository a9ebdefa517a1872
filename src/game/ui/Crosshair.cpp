/*
 * Chooses the aim mark from the controller's zoom state and lays the hit mark over it for a
 * limited time. Hit() stores just a time stamp, and ShowsHit() compares it with the clock on each
 * GUI pass, so there is no timer to run or cancel. Both marks go through DrawCentred and share one
 * centre.
 */
#include "game/ui/Crosshair.h"

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSController.h"
#include "platform/core/Clock.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/gui/Gui.h"

namespace quellan {

QUELLAN_REGISTER(Crosshair)

void Crosshair::Describe(platform::TypeInfo<Crosshair>& t) {
  t.Field("fpsController", &Crosshair::fpsController);
  t.Field("CrosshairImg", &Crosshair::CrosshairImg);
  t.Field("CrosshairZoomImg", &Crosshair::CrosshairZoomImg);
  t.Field("CrosshairHit", &Crosshair::CrosshairHit);
  t.Field("HitDuration", &Crosshair::HitDuration);
  t.Field("timeTemp", &Crosshair::timeTemp);
  t.Method("Hit", &Crosshair::Hit);
  t.Method("ShowsHit", &Crosshair::ShowsHit);
}

void Crosshair::OnFirstRun() {
  if (!fpsController) fpsController = Object().GetInParent<FPSController>();
}

// A further hit while the mark is showing restarts the full duration.
void Crosshair::Hit() { timeTemp = platform::Clock::Now(); }

// With a duration of 0.2, a hit at 10.0 shows until just before 10.2. The starting stamp of -1000
// keeps the mark hidden before the first hit.
bool Crosshair::ShowsHit() const { return platform::Clock::Now() < timeTemp + HitDuration; }

void Crosshair::OnGui() {
  const FPSController* controller = fpsController.Get();
  const CharacterSystem* character = controller ? controller->character.Get() : nullptr;
  if (!controller || !character || !character->IsMine) return;
  DrawCentred(controller->zooming ? CrosshairZoomImg : CrosshairImg);
  // Drawn second so that it lies on top of the aim mark.
  if (ShowsHit()) DrawCentred(CrosshairHit);
}

void Crosshair::DrawCentred(const platform::PictureAsset& picture) {
  const platform::Vector2 size = platform::Gui::PictureSize(picture);
  // Halving as integers keeps the corner on whole units: a screen 1921 wide gives 960, a picture
  // 33 wide gives 16, and the left edge is 944.
  const int halfScreenX = static_cast<int>(platform::Gui::ScreenWidth()) / 2;
  const int halfScreenY = static_cast<int>(platform::Gui::ScreenHeight()) / 2;
  const int halfX = static_cast<int>(size.x) / 2;
  const int halfY = static_cast<int>(size.y) / 2;
  platform::Gui::DrawTexture(
      {static_cast<float>(halfScreenX - halfX), static_cast<float>(halfScreenY - halfY), size.x, size.y},
      picture);
}

}  // namespace quellan
