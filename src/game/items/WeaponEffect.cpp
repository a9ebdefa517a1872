/*
 * Registers the weapon marker separately from its StickerEffect base.
 */
#include "game/items/WeaponEffect.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(WeaponEffect)

}  // namespace quellan
