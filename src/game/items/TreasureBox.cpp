/*
 * Turns the death of a breakable box into at most one spawned object. Creation registers the
 * possible contents on every peer; at death the host draws a roll, and DropContents tests it,
 * picks an existing template and spawns it on the ground below.
 */
#include "game/items/TreasureBox.h"

#include "game/items/SpawnPlacement.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(TreasureBox)

namespace {
// The contents fall from one unit above the box.
const platform::Vector3 kDropHeight(0, 1, 0);
}  // namespace

void TreasureBox::Describe(platform::net::NetTypeInfo<TreasureBox>& t) {
  t.Field("DropRate", &TreasureBox::DropRate);
  t.Field("Item", &TreasureBox::Item);
  t.Field("Offset", &TreasureBox::Offset);
  t.Method("DropContents", &TreasureBox::DropContents);
  t.Method("DetectGround", &TreasureBox::DetectGround);
}

void TreasureBox::OnCreate() {
  DamageManager::OnCreate();
  SpawnPlacement::RegisterSpawnables(Object().OwnerWorld(), Item);
}

void TreasureBox::OnThisThingDead() {
  // The contents are placed from the box's own position, so they are spawned before the base class
  // handles the death.
  if (IsServer()) DropContents(SpawnPlacement::DrawRoll());
  DamageManager::OnThisThingDead();
}

void TreasureBox::DropContents(int32_t draw) {
  // Describe exposes this method too, so it checks for the host itself instead of relying on
  // OnThisThingDead.
  if (!IsServer() || !SpawnPlacement::Drops(DropRate, draw)) return;
  const int32_t chosen = SpawnPlacement::PickPresent(Item);
  if (chosen < 0) return;
  SpawnPlacement::SpawnObject(Object().OwnerWorld(), Item[static_cast<size_t>(chosen)],
                              DetectGround(Transform().Position() + kDropHeight));
}

platform::Vector3 TreasureBox::DetectGround(platform::Vector3 position) {
  return SpawnPlacement::DetectGround(position, Offset);
}

}  // namespace quellan
