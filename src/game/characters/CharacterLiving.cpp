/*
 * Describes the food and water levels to the scene and the network, and applies the amounts that
 * arrive by command. The two handlers that add to a level do not look at its maximum.
 */
#include "game/characters/CharacterLiving.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterLiving)

void CharacterLiving::Describe(platform::net::NetTypeInfo<CharacterLiving>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("HungryMax", &CharacterLiving::HungryMax);
  t.Field("WaterMax", &CharacterLiving::WaterMax);
  t.Synced("Hungry", &CharacterLiving::Hungry, /*bit*/ 0);
  t.Synced("Water", &CharacterLiving::Water, 1);
  t.Command("CmdEatUpdate", 1909013519, /*channel*/ 0, &CharacterLiving::CmdEatUpdate);
  t.Command("CmdDrinkUpdate", 1831281103, 0, &CharacterLiving::CmdDrinkUpdate);
  t.Command("CmdHealthUpdate", 1655342519, 0, &CharacterLiving::CmdHealthUpdate);
}

// The sum is formed as an int and stored back as a byte: 90 + 30 leaves 120, above a HungryMax of
// 100.
void CharacterLiving::CmdEatUpdate(uint8_t num) { Hungry = static_cast<uint8_t>(Hungry + num); }

void CharacterLiving::CmdDrinkUpdate(uint8_t num) { Water = static_cast<uint8_t>(Water + num); }

void CharacterLiving::CmdHealthUpdate(uint8_t) { unhandled_.Report("CmdHealthUpdate"); }

}  // namespace quellan
