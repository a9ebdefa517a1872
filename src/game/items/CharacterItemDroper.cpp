/*
 * Turns a death into one backpack in the world, in two steps. The character's own machine writes
 * its inventory as text, then the host's copy checks the request against its own state and spawns
 * the template. A flag on that copy closes the request after a successful spawn, and the frame
 * hook opens it again once HP is seen above or below 0.
 */
#include "game/items/CharacterItemDroper.h"

#include "game/characters/CharacterSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/items/InventoryText.h"
#include "game/items/SpawnPlacement.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/ArgLimit.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterItemDroper)

void CharacterItemDroper::Describe(platform::net::NetTypeInfo<CharacterItemDroper>& t) {
  using platform::net::ArgLimit;
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("Backpack", &CharacterItemDroper::Backpack);
  t.Field("character", &CharacterItemDroper::character);
  // An inventory text: four "|"-separated sections, no longer than a saved one.
  t.Command("CmdDropItem", -1291958086, /*channel*/ 0, &CharacterItemDroper::CmdDropItem,
            {ArgLimit::Record(InventoryText::kMaxInventoryLength, '|', 4)});
  t.Method("DropItem", &CharacterItemDroper::DropItem);
}

void CharacterItemDroper::OnCreate() {
  SpawnPlacement::RegisterSpawnables(Object().OwnerWorld(), {Backpack});
}

void CharacterItemDroper::OnFirstRun() { character = Get<CharacterSystem>(); }

void CharacterItemDroper::OnFrame() {
  // A living character has no backpack of its current death yet.
  if (const CharacterSystem* body = character.Get(); body && body->HP.Get() != 0) droppedThisDeath_ = false;
}

void CharacterItemDroper::DropItem() {
  const bool onNetwork = Identity() && !GetNetId().IsNone();
  // Other peers' copies of the character stop here, so only the owner's machine sends its
  // inventory.
  if (onNetwork && !IsLocalPlayer()) return;
  const CharacterSystem* body = character.Get();
  const CharacterInventory* bag = body ? body->inventory.Get() : nullptr;
  if (!bag) return;
  // Off the network the command body runs directly, so the same HP and one-per-death checks apply
  // there.
  if (onNetwork)
    SendCommand(&CharacterItemDroper::CmdDropItem, bag->GetItemDataText());
  else
    CmdDropItem(bag->GetItemDataText());
}

void CharacterItemDroper::CmdDropItem(const std::string& itemdata) {
  const CharacterSystem* body = character.Get();
  if (!body) return;
  if (body->HP.Get() != 0) return Refuse("the character is alive");
  if (droppedThisDeath_) return Refuse("this death left its backpack already");
  // Returning here leaves the flag unset, and so does a spawn that gives null: a later request in
  // the same death can still succeed.
  if (!Backpack) return;
  // The host's own place of the character: a client names no position.
  droppedThisDeath_ = SpawnPlacement::SpawnBackpack(Object().OwnerWorld(), Backpack, itemdata,
                                                    Transform().Position()) != nullptr;
}

void CharacterItemDroper::Refuse(const std::string& fault) {
  // At most one line per second for this component, so repeated requests can't flood the log:
  // refusals at 10.0, 10.4 and 11.0 log the first and last. The start value of -1e9 lets the first
  // refusal through.
  const float now = platform::Clock::Now();
  if (now - refusalLoggedAt_ < 1.0f) return;
  refusalLoggedAt_ = now;
  platform::Log::Warning(platform::Cat("CmdDropItem for ", Object().Name(), " from connection ",
                                       CommandSender(), " refused: ", fault));
}

}  // namespace quellan
