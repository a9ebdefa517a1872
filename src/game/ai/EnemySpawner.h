#pragma once
// EnemySpawner: keeps up to MaxObject enemies alive around it on the host, while a player is near
// (PlayerEnter) or always. On every peer; no messages, no synchronised values.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class EnemySpawner : public platform::net::NetComponent {
  QUELLAN_COMPONENT(EnemySpawner, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<EnemySpawner>& t);

  std::vector<platform::TemplateRef> Objectman;
  float TimeSpawn = 3;
  int32_t MaxObject = 10;
  std::string PlayerTag = "Player";
  bool PlayerEnter = true;
};

}  // namespace quellan
