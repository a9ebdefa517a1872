#pragma once
// ScoreManager: the score board's kill lines and counts, on the session object. Networked so that
// every peer has it; no messages and no synchronised values of its own.
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class ScoreManager : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ScoreManager, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ScoreManager>&) {}
};

}  // namespace quellan
