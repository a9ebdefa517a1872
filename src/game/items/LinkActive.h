#pragma once
// LinkActive: the link object a player picks up like an item. It has only the ItemData block on
// the wire and nothing of its own.
#include "game/items/ItemData.h"

namespace quellan {

class LinkActive : public ItemData {
  QUELLAN_COMPONENT(LinkActive, ItemData)
};

}  // namespace quellan
