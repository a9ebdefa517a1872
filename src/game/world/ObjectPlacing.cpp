#include "game/world/ObjectPlacing.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ObjectPlacing)

namespace {

// 1970-01-01 08:00:00 UTC.
constexpr double kEpochOffsetSeconds = 8 * 3600;
constexpr int32_t kRandomBound = 1000000000;

// Rounded half to even, then wrapped to 32 bits as the id's hexadecimal shows it.
uint32_t WrappedRound(double value) {
  const double rounded = std::nearbyint(value);  // the default rounding mode: half to even
  return static_cast<uint32_t>(static_cast<int64_t>(rounded));
}

}  // namespace

void ObjectPlacing::Describe(platform::net::NetTypeInfo<ObjectPlacing>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Synced("ItemID", &ObjectPlacing::ItemID, /*bit*/ 0);
  t.Synced("ItemData", &ObjectPlacing::ItemData, 1);
  t.Synced("ItemUID", &ObjectPlacing::ItemUID, 2);
  t.RemoteCall("RpcTellAllItemData", -1796717454, /*channel*/ 2, &ObjectPlacing::RpcTellAllItemData);
  t.Handler("SetItemID", &ObjectPlacing::SetItemID);
  t.Handler("SetItemUID", &ObjectPlacing::SetItemUID);
  t.Method("SetItemID", &ObjectPlacing::SetItemID);
  t.Method("SetItemUID", &ObjectPlacing::SetItemUID);
  t.Method("SetItemData", &ObjectPlacing::SetItemData);
}

std::string ObjectPlacing::UniqueIDFrom(double epochSeconds, double runningSeconds, int32_t random) {
  char text[32];
  std::snprintf(text, sizeof text, "%X-%X-%X", WrappedRound(epochSeconds), WrappedRound(runningSeconds * 1e6),
                static_cast<uint32_t>(random));
  return text;
}

std::string ObjectPlacing::GetUniqueID() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const double epoch = std::chrono::duration<double>(since).count() - kEpochOffsetSeconds;
  return UniqueIDFrom(epoch, platform::Clock::RealTime(), platform::Random::Range(0, kRandomBound));
}

void ObjectPlacing::RpcTellAllItemData(const std::string&, const std::string&, const std::string&) {
  unhandled_.Report("RpcTellAllItemData");
}

}  // namespace quellan
