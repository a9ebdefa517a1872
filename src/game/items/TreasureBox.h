#pragma once
// TreasureBox: a breakable box. When it dies the host rolls the drop chance and spawns one of Item
// (with the template's own quantity and tag) on the first surface below the point one unit above
// the box, raised by Offset. It carries only the DamageManager block on the wire.
// Designer-set: DropRate (0..1), Item (templates to choose from), Offset.
#include <cstdint>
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

  void OnCreate() override;
  // Every peer; only the host drops.
  void OnThisThingDead() override;
  // Host: the contents for a roll `draw` of 0..99.
  void DropContents(int32_t draw);
  platform::Vector3 DetectGround(platform::Vector3 position);
};

}  // namespace quellan
