// Two players fight in the real quellan processes on loopback: a host and two joined clients, driven
// through the developer console on their standard input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/e2e/ConsolePeer.h"
#include "platform/math/Vector3.h"

namespace {

using game_testing::CharacterSelector;
using game_testing::ConsolePeer;

struct Match {
  std::optional<ConsolePeer> host, first, second;

  std::vector<ConsolePeer*> Everyone() { return {&*host, &*first, &*second}; }
};

// A host and two clients, each with all three characters.
void StartMatch(Match& match) {
  match.host = ConsolePeer::Host({"--host-player"});
  ASSERT_FALSE(match.host->Port().empty()) << match.host->Output();
  match.first = ConsolePeer::Join(match.host->Port());
  match.second = ConsolePeer::Join(match.host->Port());
  ASSERT_TRUE(match.host->Process().WaitForCount("Spawn player ", 3, 60)) << match.host->Output();
  for (ConsolePeer* peer : match.Everyone())
    ASSERT_TRUE(peer->Until([&] { return peer->List("Head") == 3; })) << peer->Output();
}

void EndMatch(Match& match) {
  for (std::optional<ConsolePeer>* peer : {&match.host, &match.first, &match.second})
    if (*peer) {
      EXPECT_TRUE((*peer)->Quit()) << (*peer)->Output();
    }
}

TEST(FightEndToEnd, EveryCharacterCarriesItsHitBoxesAndOnlyItsOwnerAttacksWithIt) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  Match match;
  StartMatch(match);
  if (HasFatalFailure()) return;
  for (ConsolePeer* peer : match.Everyone()) {
    EXPECT_EQ(peer->Get("Head", "HitMark.DamageMult"), "2.0") << peer->Output();
    EXPECT_EQ(peer->Get("Body", "HitMark.DamageMult"), "1.0") << peer->Output();
  }
  // "Farmer" names the host's character first on every peer: a client may not swing with it.
  EXPECT_NE(match.first->Ask("call Farmer CharacterSystem.DoDamage", "not sent: this client does not own it"),
            "")
      << match.first->Output();
  EndMatch(match);
}

// The death and respawn cycle of a player on every peer: a lethal hit on the host's character, its
// dead body everywhere, then the owner's respawn.
TEST(FightEndToEnd, ALethalHitShowsTheBodyEverywhereAndTheOwnerRespawns) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  Match match;
  StartMatch(match);
  if (HasFatalFailure()) return;
  const std::string hit = match.host->Ask("call Farmer DamageManager.ApplyDamage 255 (0,0,1) 4 0",
                                          "Farmer [A-Za-z]+\\.ApplyDamage|ApplyDamage: [^\n]*");
  ASSERT_EQ(hit.rfind("Farmer ", 0), 0u) << match.host->Output();
  for (ConsolePeer* peer : match.Everyone()) {
    EXPECT_TRUE(peer->Until([&] { return peer->List("FarmerDeadBody") == 1; })) << peer->Output();
    EXPECT_EQ(peer->Hp("Farmer"), 0) << peer->Output();
  }
  match.host->Call("Farmer", "DamageManager.ReSpawn", "-1");
  EXPECT_TRUE(match.host->Process().WaitForCount("RPC respawn", 1, 10)) << match.host->Output();
  for (ConsolePeer* peer : match.Everyone())
    EXPECT_TRUE(peer->GetUntil("Farmer", "DamageManager.HP", "100")) << peer->Output();
  EndMatch(match);
}

// The first client's attacker one metre behind the victim as the host has it, facing it along +z.
bool StepBehind(Match& match, const std::string& attacker, const std::string& victim) {
  const std::optional<platform::Vector3> target = match.host->Where(victim);
  if (!target || !match.host->Place(attacker, *target - platform::Vector3(0, 0, 1))) return false;
  // The owner turns it; the swing goes where the host has it facing, so wait for the host to see it.
  match.first->Set(attacker, "Transform.euler", "0,0,0");
  return match.host->Until([&] {
    platform::Vector3 euler(0, 1, 0);
    const std::string text = match.host->Get(attacker, "Transform.euler");
    return std::sscanf(text.c_str(), "(%f, %f, %f)", &euler.x, &euler.y, &euler.z) == 3 &&
           (euler.y < 1 || euler.y > 359);
  });
}

// A client walks up behind another client's character and swings at it until it dies; every peer
// shows the death and the body, and the victim's own respawn brings it back everywhere.
TEST(FightEndToEnd, AClientsBodyAttackKillsAnotherClientWhoRespawns) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  Match match;
  StartMatch(match);
  if (HasFatalFailure()) return;
  const std::string attackerId = match.first->OwnId();
  const std::string victimId = match.second->OwnId();
  ASSERT_NE(attackerId, "") << match.first->Output();
  ASSERT_NE(victimId, "") << match.second->Output();
  ASSERT_NE(attackerId, victimId);
  const std::string attacker = CharacterSelector(attackerId);
  const std::string victim = CharacterSelector(victimId);

  // The victim steps two metres aside first, off its spawn point, where a swing cannot strike
  // another character standing there.
  const std::optional<platform::Vector3> aside = match.second->Where(victim);
  ASSERT_TRUE(aside);
  ASSERT_TRUE(match.host->Place(victim, *aside + platform::Vector3(2, 0, 0))) << match.host->Output();

  // 20 a swing on the body, 40 on the head: five swings kill at most. The attacker steps up behind
  // the victim before each swing, and each swing must cost the victim health.
  int hp = 100;
  for (int swing = 0; swing < 5 && hp > 0; ++swing) {
    ASSERT_TRUE(StepBehind(match, attacker, victim)) << match.host->Output();
    match.first->Call(attacker, "CharacterSystem.DoDamage");
    const int before = hp;
    match.host->Until([&] { return (hp = match.host->Hp(victim)) < before; });
    ASSERT_LT(hp, before) << "swing " << swing << " missed\n" << match.host->Output();
  }
  EXPECT_EQ(hp, 0);
  for (ConsolePeer* peer : match.Everyone()) {
    EXPECT_TRUE(peer->Until([&] { return peer->List("FarmerDeadBody") == 1; })) << peer->Output();
    EXPECT_TRUE(peer->GetUntil(victim, "DamageManager.LastHitByID", attackerId)) << peer->Output();
    EXPECT_TRUE(peer->Process().WaitForCount("Farmer " + victimId + " was killed by " + attackerId, 1, 10))
        << peer->Output();
  }

  match.second->Call(victim, "DamageManager.ReSpawn", "-1");
  EXPECT_TRUE(match.second->Process().WaitForCount("RPC respawn", 1, 10)) << match.second->Output();
  for (ConsolePeer* peer : match.Everyone())
    EXPECT_TRUE(peer->GetUntil(victim, "DamageManager.HP", "100")) << peer->Output();
  EndMatch(match);
}

}  // namespace
