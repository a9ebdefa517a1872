/*
 * Registers the HitRecorder component; its handlers are described in the header.
 */
#include "game/combat/HitRecorder.h"

#include "platform/scene/Registration.h"

namespace combat_testing {

QUELLAN_REGISTER(HitRecorder)

}  // namespace combat_testing
