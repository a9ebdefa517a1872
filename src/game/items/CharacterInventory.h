#pragma once
// CharacterInventory: what a character (or a storage box) carries. The owning client edits its own
// entries and tells the host through the commands below (the design trusts the client with its
// own inventory).
//  bit 0: StickerTextData (the equipment text; hook OnInventoryChanged), bit 1: UpdateCount.
//  Designer-set: DefaultHand, Toggle, Limited, LimitedSlot, EquipStarter.
#include <cstdint>
#include <string>

#include "game/net/UnhandledMessages.h"
#include "platform/content/TemplateRef.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class CharacterInventory : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterInventory, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterInventory>& t);

  platform::TemplateRef DefaultHand;
  platform::net::Synced<std::string> StickerTextData;
  bool Toggle = false;
  platform::net::Synced<int32_t> UpdateCount = 0;
  bool Limited = false;
  int32_t LimitedSlot = 30;
  bool IsReady = false;
  bool EquipStarter = false;
  int32_t LateUpdateCount = 0;

  void CmdAddItemSync(const std::string& itemid, int32_t num, int32_t numtag, int32_t shortcut);
  void CmdRemoveItemSync(int32_t index, int32_t num);
  void CmdDropitem(const std::string& itemid, int32_t numtag, int32_t num, platform::Vector3 position,
                   platform::Quaternion rotation);
  void CmdPutCollector(const std::string& itemid, int32_t invid, int32_t num, int32_t numtag);
  void CmdUpdateOtherInventory(const std::string& text);
  void OnInventoryChanged(const std::string& text);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
