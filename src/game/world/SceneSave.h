#pragma once
// SceneSave: the level's placed-object store on the host. Networked so that every peer has it; no
// messages, no synchronised values. Designer-set: AutoSave, SaveInterval (seconds), ClearEveryplay.
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class SceneSave : public platform::net::NetComponent {
  QUELLAN_COMPONENT(SceneSave, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<SceneSave>& t);

  bool AutoSave = true;
  float SaveInterval = 3;
  bool ClearEveryplay = false;
};

}  // namespace quellan
