#pragma once
// CharacterLiving: a player character's food and water. The host owns both and publishes them:
//  bits 0-1: Hungry, Water (no hooks). Designer-set: HungryMax, WaterMax.
// Eating, drinking and healing arrive as commands from the owning client (a consumed item's
// effect decides the amount there: the design trusts the client with it).
#include <cstdint>

#include "game/net/UnhandledMessages.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class CharacterLiving : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterLiving, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterLiving>& t);

  platform::net::Synced<uint8_t> Hungry = 100;
  uint8_t HungryMax = 100;
  platform::net::Synced<uint8_t> Water = 100;
  uint8_t WaterMax = 100;

  // The amounts add to the current level (byte arithmetic); the per-frame cap brings an overfill
  // back to the maximum.
  void CmdEatUpdate(uint8_t num);
  void CmdDrinkUpdate(uint8_t num);
  void CmdHealthUpdate(uint8_t num);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
