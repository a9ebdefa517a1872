/*
 * Registers the marker type so that objects can carry it.
 */
#include "game/items/StickerEffect.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(StickerEffect)

}  // namespace quellan
