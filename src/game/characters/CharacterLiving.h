#pragma once
// CharacterLiving: a player character's food and water. The host owns both and publishes them:
//  bits 0-1: Hungry, Water (no hooks). Designer-set: HungryMax, WaterMax. Runtime: character.
// Three timers run on every peer, the work only on the host: "stomachUpdate" (every second, 2 health
// when Water is 0 and 1 when Hungry is 0, through the character's ApplyDamage), "hungryUpdate" (Hungry
// falls by 1 every 3.5 s) and "thirstilyUpdate" (Water by 1 every 5 s); the needs fall while the
// character is dead too. Every frame both are capped at their maximum. "Respawn" refills them.
// Eating, drinking and healing arrive as commands from the owning client (a consumed item's effect
// sends them). Sums saturate at 255 rather than wrap. The host takes nothing for a dead character, and
// from a remote client at most what the catalogue's largest effect gives (ApplyFood::LargestAmounts)
// and no faster than PlayRules' needs cadence.
#include <cstdint>
#include <string_view>
#include <utility>

#include "game/core/PlayRules.h"
#include "game/core/RateGate.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"
#include "platform/scene/Ref.h"

namespace quellan {

class CharacterSystem;
struct NeedAmounts;

class CharacterLiving : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterLiving, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterLiving>& t);

  static constexpr float kStomachPeriod = 1;
  static constexpr float kHungryPeriod = 3.5f;
  static constexpr float kThirstPeriod = 5;
  static constexpr uint8_t kThirstDamage = 2;
  static constexpr uint8_t kHungerDamage = 1;

  platform::net::Synced<uint8_t> Hungry = 100;
  uint8_t HungryMax = 100;
  platform::net::Synced<uint8_t> Water = 100;
  uint8_t WaterMax = 100;
  platform::Ref<CharacterSystem> character;

  void OnFirstRun() override;
  void OnFrame() override;

  // The owner's requests; the host applies the amount.
  void Eating(uint8_t num);
  void Drinking(uint8_t num);
  void Healing(uint8_t num);
  // Handler "Respawn".
  void Respawn();

  // Timers.
  void stomachUpdate();
  void hungryUpdate();
  void thirstilyUpdate();

  void CmdEatUpdate(uint8_t num);
  void CmdDrinkUpdate(uint8_t num);
  void CmdHealthUpdate(uint8_t num);

  // a + b, held at 255.
  static uint8_t SaturatingSum(uint8_t a, uint8_t b);

 private:
  // The host, or an object that is not on the network (it runs its own rules).
  bool IsServer() const;
  bool OnNetwork() const;
  // Whether the host takes this command; a remote sender's `num` is cut to the most one consumed
  // item gives of that `kind`. A refusal is logged.
  bool Accept(std::string_view message, RateGate& gate, uint8_t NeedAmounts::*kind, uint8_t& num);
  template <class... P, class... A>
  void Command(void (CharacterLiving::*function)(P...), A&&... arguments) {
    if (OnNetwork())
      SendCommand(function, std::forward<A>(arguments)...);
    else
      (this->*function)(std::forward<A>(arguments)...);
  }

  RateGate eats_{PlayRules::kNeedsInterval, PlayRules::kNeedsBurst};
  RateGate drinks_{PlayRules::kNeedsInterval, PlayRules::kNeedsBurst};
  RateGate heals_{PlayRules::kNeedsInterval, PlayRules::kNeedsBurst};
  float refusalLoggedAt_ = -1;  // refusals are logged at most once a second
};

}  // namespace quellan
