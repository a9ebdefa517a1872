#pragma once
// Crosshair: the aim mark in the middle of the screen (the zoom mark while aiming) and, for
// HitDuration after Hit(), the hit mark over it. Immediate-mode GUI; only for the character this
// device controls.
#include "platform/content/AssetRef.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class FPSController;

class Crosshair : public platform::Component {
  QUELLAN_COMPONENT(Crosshair, platform::Component)
  static void Describe(platform::TypeInfo<Crosshair>& t);

  platform::Ref<FPSController> fpsController;
  platform::PictureAsset CrosshairImg;
  platform::PictureAsset CrosshairZoomImg;
  platform::PictureAsset CrosshairHit;
  float HitDuration = 0.2f;
  float timeTemp = -1000;  // game time of the last hit; long ago at start

  void OnFirstRun() override;
  void OnGui() override;

  // The local player's shot struck something.
  void Hit();
  bool ShowsHit() const;

 private:
  static void DrawCentred(const platform::PictureAsset& picture);
};

}  // namespace quellan
