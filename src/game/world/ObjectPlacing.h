#pragma once
// ObjectPlacing: marks a world object that a player placed, with the item it came from and its
// unique id (other components key their saved data by it). The host owns the values:
//  bits 0-2: ItemID, ItemData, ItemUID (no hooks).
// The host sets them through SetItemID / SetItemUID / SetItemData (also the handlers "SetItemID"
// and "SetItemUID", which the item database and local spawners send) and they travel to every
// peer as synchronised values. The host also repeats them with RpcTellAllItemData on channel 2.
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

  void SetItemID(const std::string& id) { ItemID = id; }
  void SetItemUID(const std::string& uid) { ItemUID = uid; }
  void SetItemData(const std::string& data) { ItemData = data; }

  // A new id: seconds since 1970-01-01 08:00:00 UTC, the running time in microseconds and a random
  // number below 1e9, each in upper-case hexadecimal without leading zeros, joined by "-". The
  // first two wrap at 32 bits (a negative value shows as its two's complement), so the shape holds
  // however long the program runs; the random part keeps ids made in one frame apart.
  static std::string GetUniqueID();
  // The same from given parts: `epochSeconds` and `runningSeconds` are rounded half to even.
  static std::string UniqueIDFrom(double epochSeconds, double runningSeconds, int32_t random);

  void RpcTellAllItemData(const std::string& itemID, const std::string& itemData, const std::string& itemUID);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
