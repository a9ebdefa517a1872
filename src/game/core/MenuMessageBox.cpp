/*
 * Registers the abstract message box type; derived classes supply its behaviour.
 */
#include "game/core/MenuMessageBox.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(MenuMessageBox)

}  // namespace quellan
