#pragma once
// ItemInfoDisplay: where look-at texts go (the player's HUD implements it next to its Component
// base). A world item under the aim shows "Press USE Pickup\n<name> x <quantity>" at its position.
#include <string>

#include "platform/math/Vector3.h"

namespace platform {
class World;
}

namespace quellan {

class ItemInfoDisplay {
 public:
  virtual ~ItemInfoDisplay() = default;
  virtual void ShowInfo(const std::string& text, const platform::Vector3& position) = 0;

  // The first live component that shows infos, or null: the HUD joins the hub later.
  static ItemInfoDisplay* Find(const platform::World& world);
};

}  // namespace quellan
