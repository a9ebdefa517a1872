/*
 * Registers the box and binds its three drop settings by name; DropRate starts at 1, the top of
 * its range.
 */
#include "game/items/TreasureBox.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(TreasureBox)

void TreasureBox::Describe(platform::net::NetTypeInfo<TreasureBox>& t) {
  t.Field("DropRate", &TreasureBox::DropRate);
  t.Field("Item", &TreasureBox::Item);
  t.Field("Offset", &TreasureBox::Offset);
}

}  // namespace quellan
