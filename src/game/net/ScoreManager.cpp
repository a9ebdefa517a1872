/*
 * Only registers ScoreManager; the component has no behaviour of its own.
 */
#include "game/net/ScoreManager.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ScoreManager)

}  // namespace quellan
