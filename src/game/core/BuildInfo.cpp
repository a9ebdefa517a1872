/*
 * Hands out the QUELLAN_VERSION text, fixed when this unit is compiled.
 */
#include "game/core/BuildInfo.h"

namespace quellan {
const char* ApplicationVersion() { return QUELLAN_VERSION; }
}  // namespace quellan
