/*
 * Registers LinkActive as a component type separate from its ItemData base.
 */
#include "game/items/LinkActive.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(LinkActive)

}  // namespace quellan
