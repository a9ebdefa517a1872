/*
 * Creates the hub on first request and repairs its session object reference on demand.
 */
#include "game/core/Quellan.h"

#include "game/core/NetworkSyncObject.h"
#include "platform/core/World.h"

namespace quellan {

Quellan& Quellan::Of(platform::World& world) {
  if (auto* hub = world.FindService<Quellan>()) return *hub;
  return world.AddService<Quellan>(world);
}

Quellan& Quellan::Get() { return Of(platform::World::Current()); }

NetworkSyncObject* Quellan::NetworkObject() {
  if (auto* live = NetworkGameplay.Get(); live && !live->IsDestroying()) return live;
  // Cleared before the search, so a dying object is not returned when the scan finds no live one.
  NetworkGameplay.Reset();
  for (NetworkSyncObject* found : world_.FindAll<NetworkSyncObject>()) {
    if (found->IsDestroying()) continue;
    NetworkGameplay = found;
    break;
  }
  return NetworkGameplay.Get();
}

}  // namespace quellan
