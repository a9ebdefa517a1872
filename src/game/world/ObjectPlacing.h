#pragma once
// ObjectPlacing: marks a world object that a player placed, with the item it came from and its
// unique id (other components key their saved data by it). The host owns the values:
//  bits 0-2: ItemID, ItemData, ItemUID (no hooks).
// The host also repeats them to every peer with RpcTellAllItemData on channel 2.
#include <string>

#include "game/net/UnhandledMessages.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class ObjectPlacing : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ObjectPlacing, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ObjectPlacing>& t);

  platform::net::Synced<std::string> ItemID;
  platform::net::Synced<std::string> ItemData;
  platform::net::Synced<std::string> ItemUID;

  void RpcTellAllItemData(const std::string& itemID, const std::string& itemData, const std::string& itemUID);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
