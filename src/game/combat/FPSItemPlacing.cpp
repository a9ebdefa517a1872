/*
 * On every frame the aim is cast to show, move or hide the preview; a use casts again and builds
 * its spawn request from that second result, not from the preview. Both paths go through
 * GoundPlacing, which returns the point and normal and also leaves the snapping object in
 * objectToSnap, so it must run before that field is read. The base class supplies the owner, the
 * aim pointer, the use timing and the consumption.
 */
#include "game/combat/FPSItemPlacing.h"

#include <algorithm>

#include "game/characters/CharacterSystem.h"
#include "game/world/PlacingArea.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSItemPlacing)

namespace {

platform::Quaternion TemplateRotation(const platform::TemplateRef& ref) {
  const platform::SceneObject* prototype = ref.Prototype();
  return prototype ? prototype->Transform().Rotation() : platform::Quaternion::Identity();
}

}  // namespace

void FPSItemPlacing::Describe(platform::TypeInfo<FPSItemPlacing>& t) {
  using C = FPSItemPlacing;
  t.Field("ItemIndicator", &C::ItemIndicator);
  t.Field("PlacingNormal", &C::PlacingNormal);
  t.Field("SoundPlaced", &C::SoundPlaced);
  t.Field("Ranged", &C::Ranged);
  t.Field("KeyPair", &C::KeyPair);
  t.Field("preplacingObject", &C::preplacingObject);
  t.Field("objectToSnap", &C::objectToSnap);
}

void FPSItemPlacing::OnCreate() {
  FPSItemUseView::OnCreate();
  if (!ItemIndicator.Empty())
    preplacingObject = Object().OwnerWorld().Instantiate(ItemIndicator, Transform().Position(),
                                                         TemplateRotation(ItemIndicator));
}

// The preview is created without a parent, so it is not part of the view's own hierarchy and has
// to be destroyed explicitly.
void FPSItemPlacing::OnDestroyed() {
  if (platform::SceneObject* preview = preplacingObject.Get()) preview->OwnerWorld().Destroy(*preview);
}

std::optional<FPSItemPlacing::Placement> FPSItemPlacing::GoundPlacing() {
  const platform::Transform& aim = AimPointer();
  std::vector<platform::RaycastHit> hits =
      platform::Physics::RayCastAll(aim.Position(), aim.Forward(), Ranged);
  // Nearest first: of several accepting areas along the aim, the one in front takes the object.
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
  // A collider without an accepting area does not end the search: with hits at 1.2 (no area), 2.5
  // and 3.1 (both accepting), the one at 2.5 is returned.
  for (const platform::RaycastHit& hit : hits) {
    const PlacingArea* area = hit.object ? hit.object->Get<PlacingArea>() : nullptr;
    if (!area || !area->KeyPairChecker(KeyPair)) continue;
    objectToSnap = area->Snap ? hit.object : nullptr;
    return Placement{hit.point, hit.normal};
  }
  // A miss clears the target too, so a snap found on an earlier cast is not left for a later
  // reader.
  objectToSnap = nullptr;
  return std::nullopt;
}

void FPSItemPlacing::OnFrame() {
  platform::SceneObject* preview = preplacingObject.Get();
  if (!preview) return;
  const CharacterSystem* owner = character.Get();
  // A view without an owner still shows its preview; only a character that is not IsMine hides it.
  if (owner && !owner->IsMine) {
    preview->SetActive(false);
    return;
  }
  ShowPreview();
}

// Needs a live preview, since the reference is taken unchecked; OnFrame tests it before calling.
void FPSItemPlacing::ShowPreview() {
  platform::SceneObject& preview = *preplacingObject;
  const std::optional<Placement> placement = GoundPlacing();
  preview.SetActive(placement.has_value());
  if (!placement) return;
  platform::Transform& transform = preview.Transform();
  if (const platform::SceneObject* snap = objectToSnap.Get()) {
    transform.SetPosition(snap->Transform().Position());
    transform.SetRotation(snap->Transform().Rotation());
    return;
  }
  transform.SetPosition(placement->point);
  if (PlacingNormal) transform.SetRotation(platform::Quaternion::LookRotation(placement->normal));
}

void FPSItemPlacing::OnAction() {
  // An animation may release the action well after the press, so the place is found from the aim
  // of this moment. Without one the return comes before ConsumeOne and the item is kept.
  const std::optional<Placement> placement = GoundPlacing();
  if (!placement) return;
  if (!Item.Empty()) {
    platform::Vector3 position = placement->point;
    platform::Quaternion rotation =
        PlacingNormal ? platform::Quaternion::LookRotation(placement->normal) : TemplateRotation(Item);
    if (const platform::SceneObject* snap = objectToSnap.Get()) {
      position = snap->Transform().Position();
      rotation = snap->Transform().Rotation();
    }
    if (CharacterSystem* owner = character.Get())
      owner->SendCommand(&CharacterSystem::CmdRequestSpawnObject, position, rotation, ItemID, std::string());
    PlayOnce(SoundPlaced);
  }
  ConsumeOne();
}

}  // namespace quellan
