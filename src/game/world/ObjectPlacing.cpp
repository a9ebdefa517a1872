#include "game/world/ObjectPlacing.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ObjectPlacing)

void ObjectPlacing::Describe(platform::net::NetTypeInfo<ObjectPlacing>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Synced("ItemID", &ObjectPlacing::ItemID, /*bit*/ 0);
  t.Synced("ItemData", &ObjectPlacing::ItemData, 1);
  t.Synced("ItemUID", &ObjectPlacing::ItemUID, 2);
  t.RemoteCall("RpcTellAllItemData", -1796717454, /*channel*/ 2, &ObjectPlacing::RpcTellAllItemData);
}

void ObjectPlacing::RpcTellAllItemData(const std::string&, const std::string&, const std::string&) {
  unhandled_.Report("RpcTellAllItemData");
}

}  // namespace quellan
