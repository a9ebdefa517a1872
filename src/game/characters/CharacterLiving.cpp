/*
 * Drains two byte-sized needs on timers, turns an empty one into damage, and refills them through
 * commands. A request goes through Command, which sends it when the object is on the network and
 * calls the Cmd method directly otherwise. Each Cmd method lets Accept judge the sender and trim
 * the amount before it changes a value.
 */
#include "game/characters/CharacterLiving.h"

#include <algorithm>
#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "game/items/ApplyFood.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(CharacterLiving)

void CharacterLiving::Describe(platform::net::NetTypeInfo<CharacterLiving>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("HungryMax", &CharacterLiving::HungryMax);
  t.Field("WaterMax", &CharacterLiving::WaterMax);
  t.Field("character", &CharacterLiving::character);
  t.Synced("Hungry", &CharacterLiving::Hungry, /*bit*/ 0);
  t.Synced("Water", &CharacterLiving::Water, 1);
  t.Command("CmdEatUpdate", 1909013519, /*channel*/ 0, &CharacterLiving::CmdEatUpdate);
  t.Command("CmdDrinkUpdate", 1831281103, 0, &CharacterLiving::CmdDrinkUpdate);
  t.Command("CmdHealthUpdate", 1655342519, 0, &CharacterLiving::CmdHealthUpdate);
  t.Handler("Respawn", &CharacterLiving::Respawn);
  // OnFirstRun starts the timers by these names, so a name has to change in both places.
  t.Timer("stomachUpdate", &CharacterLiving::stomachUpdate);
  t.Timer("hungryUpdate", &CharacterLiving::hungryUpdate);
  t.Timer("thirstilyUpdate", &CharacterLiving::thirstilyUpdate);
  t.Method("Eating", &CharacterLiving::Eating);
  t.Method("Drinking", &CharacterLiving::Drinking);
  t.Method("Healing", &CharacterLiving::Healing);
}

uint8_t CharacterLiving::SaturatingSum(uint8_t a, uint8_t b) {
  // The sum is made in int: 200 + 100 gives 300 and is cut to 255, where a byte would wrap to 44.
  return static_cast<uint8_t>(std::min(255, int{a} + int{b}));
}

bool CharacterLiving::OnNetwork() const { return Identity() != nullptr && !GetNetId().IsNone(); }

bool CharacterLiving::IsServer() const { return IsHost() || !OnNetwork(); }

void CharacterLiving::OnFirstRun() {
  // A character assigned beforehand is kept; only an empty reference is looked up on this object.
  if (!character) character = Object().Get<CharacterSystem>();
  StartTimer("stomachUpdate", 1, kStomachPeriod);
  StartTimer("hungryUpdate", 1, kHungryPeriod);
  StartTimer("thirstilyUpdate", 1, kThirstPeriod);
}

void CharacterLiving::OnFrame() {
  // Eating and drinking add without regard to the maximum, so the excess is removed here: Hungry
  // 90 plus 30 stands at 120 until this runs, then drops to 100.
  if (Hungry.Get() > HungryMax) Hungry = HungryMax;
  if (Water.Get() > WaterMax) Water = WaterMax;
}

void CharacterLiving::stomachUpdate() {
  if (!IsServer()) return;
  CharacterSystem* self = character.Get();
  if (!self || !self->IsAlive) return;
  // The character is its own attacker: a death by hunger or thirst names no killer.
  const platform::Vector3 up{0, 1, 0};
  // Both checks run in the same tick, so a character with neither food nor water is dealt 2 and
  // then 1.
  if (Water.Get() == 0) self->ApplyDamage(kThirstDamage, up, self->NetID.Get(), 0);
  if (Hungry.Get() == 0) self->ApplyDamage(kHungerDamage, up, self->NetID.Get(), 0);
}

void CharacterLiving::hungryUpdate() {
  // The value is unsigned, so without the test for 0 the next step would wrap to 255. From 100, a
  // step every 3.5 s lasts about 350 s.
  if (IsServer() && Hungry.Get() > 0) Hungry = static_cast<uint8_t>(Hungry.Get() - 1);
}

void CharacterLiving::thirstilyUpdate() {
  if (IsServer() && Water.Get() > 0) Water = static_cast<uint8_t>(Water.Get() - 1);
}

void CharacterLiving::Respawn() {
  Hungry = HungryMax;
  Water = WaterMax;
}

void CharacterLiving::Eating(uint8_t num) { Command(&CharacterLiving::CmdEatUpdate, num); }

void CharacterLiving::Drinking(uint8_t num) { Command(&CharacterLiving::CmdDrinkUpdate, num); }

void CharacterLiving::Healing(uint8_t num) {
  if (character) Command(&CharacterLiving::CmdHealthUpdate, num);
}

bool CharacterLiving::Accept(std::string_view message, RateGate& gate, uint8_t NeedAmounts::*kind,
                             uint8_t& num) {
  std::string fault;
  const CharacterSystem* self = character.Get();
  const platform::net::ConnectionId sender = CommandSender();
  // Local and senderless calls are the host's own, so they skip both the cadence gate and the cap
  // below.
  const bool remote = sender != platform::net::kLocalConnection && sender != platform::net::kNoConnection;
  // Death is tested first, so a dead character's command never reaches the gate. A missing
  // character is not refused here.
  if (self && !self->IsAlive)
    fault = "it is dead";
  else if (remote && !gate.Pass(platform::Clock::Now()))
    fault = "faster than its cadence";
  if (fault.empty()) {
    // A client may claim no more than the most generous item it could have used.
    if (remote)
      num = std::min(num,
                     ApplyFood::LargestAmounts(Quellan::Of(Object().OwnerWorld()).itemManager.Get()).*kind);
    return true;
  }
  // One timestamp serves all three commands, so a refused drink within a second of a logged
  // refused meal goes unlogged. Its start at -1 lets a refusal at time 0 be logged.
  if (const float now = platform::Clock::Now(); now - refusalLoggedAt_ >= 1) {
    refusalLoggedAt_ = now;
    const std::string from = remote ? platform::Cat(" from connection ", sender) : std::string();
    platform::Log::Warning(platform::Cat(message, " for ", Object().Name(), from, " refused: ", fault));
  }
  return false;
}

void CharacterLiving::CmdEatUpdate(uint8_t num) {
  // Each command has a gate of its own, so eating does not use up the allowance for drinking or
  // healing.
  if (Accept("CmdEatUpdate", eats_, &NeedAmounts::food, num)) Hungry = SaturatingSum(Hungry.Get(), num);
}

void CharacterLiving::CmdDrinkUpdate(uint8_t num) {
  if (Accept("CmdDrinkUpdate", drinks_, &NeedAmounts::drink, num)) Water = SaturatingSum(Water.Get(), num);
}

void CharacterLiving::CmdHealthUpdate(uint8_t num) {
  CharacterSystem* self = character.Get();
  // The character is checked before Accept because the result is written to it, not to this
  // component.
  if (self && Accept("CmdHealthUpdate", heals_, &NeedAmounts::health, num))
    self->SetHP(SaturatingSum(self->HP.Get(), num));
}

}  // namespace quellan
