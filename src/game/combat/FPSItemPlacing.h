#pragma once
// FPSItemPlacing: the first-person view of a placeable item (a storage box, a campfire). While held
// it shows a preview (ItemIndicator) where the item would stand: the first collider along the aim,
// within Ranged, whose PlacingArea takes one of KeyPair; surfaces without an area take nothing. A
// snapping area gives its own position and orientation; otherwise the point hit, facing along the
// surface normal with PlacingNormal. A use asks the host to spawn Item there
// (CmdRequestSpawnObject) and consumes one ItemUsed; with no placing point nothing happens.
// Designer-set: ItemIndicator, PlacingNormal, SoundPlaced, Ranged, KeyPair and the shared use
// fields. Runtime state: preplacingObject (the preview, shown only to the player who holds the
// view, destroyed with it), objectToSnap.
#include <optional>
#include <string>
#include <vector>

#include "game/combat/FPSItemUseView.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {
class SceneObject;
}

namespace quellan {

class FPSItemPlacing : public FPSItemUseView {
  QUELLAN_COMPONENT(FPSItemPlacing, FPSItemUseView)
  static void Describe(platform::TypeInfo<FPSItemPlacing>& t);

  // Where and how a placed object would stand.
  struct Placement {
    platform::Vector3 point;
    platform::Vector3 normal;
  };

  platform::TemplateRef ItemIndicator;
  bool PlacingNormal = true;
  platform::SoundAsset SoundPlaced;
  float Ranged = 4;
  std::vector<std::string> KeyPair{""};
  platform::Ref<platform::SceneObject> preplacingObject;
  platform::Ref<platform::SceneObject> objectToSnap;

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroyed() override;
  void OnAction() override;
  platform::TemplateRef PlacedObject() const override { return Item; }

  // The nearest accepting area along the aim, or none; sets objectToSnap.
  std::optional<Placement> GoundPlacing();

 private:
  void ShowPreview();
};

}  // namespace quellan
