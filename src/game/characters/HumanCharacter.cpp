/*
 * Registers the component type; its behaviour comes from the CharacterSystem base.
 */
#include "game/characters/HumanCharacter.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(HumanCharacter)

}  // namespace quellan
