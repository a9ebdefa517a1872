#include "game/items/CharacterInventory.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterInventory)

void CharacterInventory::Describe(platform::net::NetTypeInfo<CharacterInventory>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("DefaultHand", &CharacterInventory::DefaultHand);
  t.Field("Toggle", &CharacterInventory::Toggle);
  t.Field("Limited", &CharacterInventory::Limited);
  t.Field("LimitedSlot", &CharacterInventory::LimitedSlot);
  t.Field("EquipStarter", &CharacterInventory::EquipStarter);
  t.Synced("StickerTextData", &CharacterInventory::StickerTextData, /*bit*/ 0,
           &CharacterInventory::OnInventoryChanged);
  t.Synced("UpdateCount", &CharacterInventory::UpdateCount, 1);

  using C = CharacterInventory;
  t.Command("CmdAddItemSync", -1553260676, /*channel*/ 0, &C::CmdAddItemSync);
  t.Command("CmdRemoveItemSync", 2027250277, 0, &C::CmdRemoveItemSync);
  t.Command("CmdDropitem", -868225483, 0, &C::CmdDropitem);
  t.Command("CmdPutCollector", 1437760625, 0, &C::CmdPutCollector);
  // Channel 1: the owner republishes its equipment text after every change.
  t.Command("CmdUpdateOtherInventory", 1630043272, 1, &C::CmdUpdateOtherInventory);
}

void CharacterInventory::CmdAddItemSync(const std::string&, int32_t, int32_t, int32_t) {
  unhandled_.Report("CmdAddItemSync");
}

void CharacterInventory::CmdRemoveItemSync(int32_t, int32_t) { unhandled_.Report("CmdRemoveItemSync"); }

void CharacterInventory::CmdDropitem(const std::string&, int32_t, int32_t, platform::Vector3,
                                     platform::Quaternion) {
  unhandled_.Report("CmdDropitem");
}

void CharacterInventory::CmdPutCollector(const std::string&, int32_t, int32_t, int32_t) {
  unhandled_.Report("CmdPutCollector");
}

void CharacterInventory::CmdUpdateOtherInventory(const std::string&) {
  unhandled_.Report("CmdUpdateOtherInventory");
}

void CharacterInventory::OnInventoryChanged(const std::string& text) {
  // The hook stores the text; applying the equipment comes with the equipping rules.
  unhandled_.Report("OnInventoryChanged");
  StickerTextData = text;
}

}  // namespace quellan
