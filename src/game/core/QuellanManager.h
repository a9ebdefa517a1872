#pragma once
// Fills the hub when it is created: for each entry, the first live manager of that kind in the
// loaded scene, or empty, then the application version. Created before the rest of its level, so
// the level's other creation hooks can already reach the hub.
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class QuellanManager : public platform::Component {
  QUELLAN_COMPONENT(QuellanManager, platform::Component)
  static void Describe(platform::TypeInfo<QuellanManager>& t);
  void OnCreate() override;
};

}  // namespace quellan
