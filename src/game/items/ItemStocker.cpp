#include "game/items/ItemStocker.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ItemStocker)

void ItemStocker::Describe(platform::net::NetTypeInfo<ItemStocker>& t) {
  t.Field("StockID", &ItemStocker::StockID);
  t.Field("DistanceLimit", &ItemStocker::DistanceLimit);
  t.Field("Offset", &ItemStocker::Offset);
  t.Field("ActiveText", &ItemStocker::ActiveText);
  t.Field("AddStarterItem", &ItemStocker::AddStarterItem);
  t.Field("DestroyIfEmpty", &ItemStocker::DestroyIfEmpty);
  t.Field("DestroyDelay", &ItemStocker::DestroyDelay);
  t.Synced("DataText", &ItemStocker::DataText, /*bit*/ 0, &ItemStocker::OnStockChanged);
}

void ItemStocker::OnStockChanged(const std::string& text) {
  // The hook stores the text; refreshing the box's inventory comes with the storage rules.
  unhandled_.Report("OnStockChanged");
  DataText = text;
}

}  // namespace quellan
