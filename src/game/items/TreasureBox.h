#pragma once
// TreasureBox: a breakable box that drops items when destroyed. It carries only the DamageManager
// block on the wire. Designer-set: DropRate (0..1), Item (templates to choose from), Offset.
#include <vector>

#include "game/characters/DamageManager.h"
#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"

namespace quellan {

class TreasureBox : public DamageManager {
  QUELLAN_COMPONENT(TreasureBox, DamageManager)
  static void Describe(platform::net::NetTypeInfo<TreasureBox>& t);

  float DropRate = 1;
  std::vector<platform::TemplateRef> Item;
  platform::Vector3 Offset{0, 0.1f, 0};
};

}  // namespace quellan
