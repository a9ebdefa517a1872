#include "game/items/CharacterItemDroper.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterItemDroper)

void CharacterItemDroper::Describe(platform::net::NetTypeInfo<CharacterItemDroper>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("Backpack", &CharacterItemDroper::Backpack);
  t.Command("CmdDropItem", -1291958086, /*channel*/ 0, &CharacterItemDroper::CmdDropItem);
}

void CharacterItemDroper::CmdDropItem(const std::string&) { unhandled_.Report("CmdDropItem"); }

}  // namespace quellan
