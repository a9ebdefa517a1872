#pragma once
// ItemStocker: a storage box's published contents. The host owns them:
//  bit 0: DataText (the inventory text; hook OnStockChanged).
//  Designer-set: StockID, DistanceLimit, Offset, ActiveText, AddStarterItem, DestroyIfEmpty,
//  DestroyDelay.
#include <cstdint>
#include <string>

#include "game/net/UnhandledMessages.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class ItemStocker : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ItemStocker, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ItemStocker>& t);

  std::string StockID = "mybox";
  int32_t updateTemp = 0;
  bool stockLoaded = false;
  float DistanceLimit = 2;
  platform::Vector3 Offset;
  std::string ActiveText = "Interactive";
  platform::net::Synced<std::string> DataText;
  bool AddStarterItem = false;
  bool DestroyIfEmpty = false;
  float DestroyDelay = 1;

  void OnStockChanged(const std::string& text);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
