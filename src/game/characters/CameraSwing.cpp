/*
 * Adds a small turn each frame whose sign follows the sine of game time, so it reverses about
 * every 3.14 seconds.
 */
#include "game/characters/CameraSwing.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CameraSwing)

void CameraSwing::Describe(platform::TypeInfo<CameraSwing>& t) { t.Field("Speed", &CameraSwing::Speed); }

void CameraSwing::OnFrame() { Transform().Rotate(Speed * std::sin(platform::Clock::Now())); }

}  // namespace quellan
