/*
 * Registers Car as a component; its behaviour comes from Vehicle.
 */
#include "game/vehicles/Car.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(Car)

}  // namespace quellan
