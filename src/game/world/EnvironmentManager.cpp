#include "game/world/EnvironmentManager.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(EnvironmentManager)

void EnvironmentManager::Describe(platform::net::NetTypeInfo<EnvironmentManager>& t) {
  t.Synced("dayTimeSync", &EnvironmentManager::dayTimeSync, /*bit*/ 0);
  t.Synced("TreesCutData", &EnvironmentManager::TreesCutData, 1, &EnvironmentManager::OnTreesChanged);
}

void EnvironmentManager::OnTreesChanged(const std::string& text) {
  // The hook stores the text; replaying the removals on the terrain comes with the forest rules.
  unhandled_.Report("OnTreesChanged");
  TreesCutData = text;
}

}  // namespace quellan
