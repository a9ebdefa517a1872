#include "game/characters/FPSInputController.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(FPSInputController)

}  // namespace quellan
