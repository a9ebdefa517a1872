// CharacterSystem's placing and throwing requests: the host spawns the item's placed or thrown
// object for everybody. What a remote owner asks is held to PlayRules: never from a dead character,
// only for the item its hand shows on the host and whose view places or throws, from near where the
// host holds the sender, no faster than kObjectRequestInterval after a burst, and a throw no harder
// than the item's own view throws.
#include <algorithm>
#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/combat/FPSItemPlacing.h"
#include "game/combat/FPSItemThrow.h"
#include "game/combat/WeaponRequestGate.h"
#include "game/core/PlayRules.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/world/ObjectPlacing.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

namespace {

// A thrown impulse exactly at the view's force must pass after the float sums of the aim.
constexpr float kForceSlack = 1.001f;

// The view part of kind T of catalogue item `index`, when it names an object to create.
template <class T>
const T* CreatingView(const ItemManager* items, int32_t index) {
  const platform::Component* part = items ? items->GetFPSitem(index) : nullptr;
  const T* view = part ? part->Get<T>() : nullptr;
  return view && !view->Item.Empty() ? view : nullptr;
}

std::string PointText(const platform::Vector3& v) {
  return platform::Cat("(", v.x, ", ", v.y, ", ", v.z, ")");
}

}  // namespace

std::string CharacterSystem::ObjectRequestFault(RateGate& gate, int32_t index, const platform::Vector3& at,
                                                const platform::Vector3& from, float reach) {
  if (!gate.Pass(platform::Clock::Now())) return "faster than its cadence";
  if ((at - from).Magnitude() > reach + TopSpeeds().horizontal * PlayRules::kPositionBurstSeconds)
    return platform::Cat(PointText(at), " is out of its reach");
  const int32_t held = inventory ? WeaponRequestGate::HeldItemIndex(*inventory) : -1;
  if (held != index) return platform::Cat("item ", index, " is not in its hand (it holds ", held, ")");
  return {};
}

void CharacterSystem::CmdRequestSpawnObject(platform::Vector3 position, platform::Quaternion rotation,
                                            const std::string& itemID, const std::string& itemData) {
  ItemManager* items = Quellan::Of(Object().OwnerWorld()).itemManager.Get();
  const int32_t index = items ? items->GetIndexByID(itemID) : -1;
  const FPSItemPlacing* view = CreatingView<FPSItemPlacing>(items, index);
  std::string fault;
  if (!IsAlive)
    fault = "it is dead";
  else if (!view)
    fault = platform::Cat("item ", itemID, " places nothing");
  else if (FromRemoteClient())
    fault = ObjectRequestFault(placements_, index, position, positionSync.Get(),
                               view->Ranged + PlayRules::kPlacingMargin);
  if (!fault.empty()) {
    Refuse(platform::Cat("CmdRequestSpawnObject for ", Object().Name(), " from connection ", CommandSender(),
                         " refused: ", fault));
    return;
  }
  GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get();
  platform::SceneObject* placed =
      network ? network->RequestSpawnObject(view->Item, position, rotation.Normalized()) : nullptr;
  ObjectPlacing* placing = placed ? placed->Get<ObjectPlacing>() : nullptr;
  if (!placing) return;
  placing->SetItemUID(ObjectPlacing::GetUniqueID());
  placing->SetItemID(itemID);
  placing->SetItemData(itemData);
}

void CharacterSystem::CmdRequestThrowObject(platform::Vector3 position, platform::Quaternion rotation,
                                            const std::string& itemID, platform::Vector3 force) {
  ItemManager* items = Quellan::Of(Object().OwnerWorld()).itemManager.Get();
  const int32_t index = items ? items->GetIndexByID(itemID) : -1;
  const FPSItemThrow* view = CreatingView<FPSItemThrow>(items, index);
  std::string fault;
  if (!IsAlive) {
    fault = "it is dead";
  } else if (!view) {
    fault = platform::Cat("item ", itemID, " throws nothing");
  } else if (FromRemoteClient()) {
    const platform::Vector3 hand = positionSync.Get() + platform::Vector3(0, PlayRules::kThrowHandHeight, 0);
    const float strongest = std::max(view->Force1, view->Force2) * kForceSlack;
    if (force.Magnitude() > strongest)
      fault = platform::Cat("a force of ", force.Magnitude(), " is more than item ", itemID, " throws");
    else
      fault = ObjectRequestFault(throws_, index, position, hand, PlayRules::kThrowOriginReach);
  }
  if (!fault.empty()) {
    Refuse(platform::Cat("CmdRequestThrowObject for ", Object().Name(), " from connection ", CommandSender(),
                         " refused: ", fault));
    return;
  }
  if (GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get())
    network->RequestSpawnThrown(view->Item, position, rotation.Normalized(), force, NetID.Get(), Team.Get());
}

}  // namespace quellan
