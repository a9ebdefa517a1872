#pragma once
// EnvironmentManager: the host's time of day and the forest's removed trees, on the session
// object:
//  bit 0: dayTimeSync (0..1), bit 1: TreesCutData (the removed-trees text; hook OnTreesChanged).
#include <string>

#include "game/net/UnhandledMessages.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class EnvironmentManager : public platform::net::NetComponent {
  QUELLAN_COMPONENT(EnvironmentManager, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<EnvironmentManager>& t);

  platform::net::Synced<float> dayTimeSync = 0;
  platform::net::Synced<std::string> TreesCutData;

  void OnTreesChanged(const std::string& text);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
