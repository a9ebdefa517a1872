// Two players fight in the real quellan processes on loopback: a host and two joined clients, driven
// through the developer console on their standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GameProcess;

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");

struct Fighter {
  testing_support::TempDirectory profile;
  std::unique_ptr<GameProcess> process;

  explicit Fighter(std::vector<std::string> arguments) {
    for (const char* fixed : {"--headless", "--stdin", "--profile"}) arguments.emplace_back(fixed);
    arguments.push_back(profile.Path().string());
    process = std::make_unique<GameProcess>(kGame, std::move(arguments));
  }

  // Holds its later console commands for a moment, between polls.
  void Pause() { process->Send("wait 0.1"); }

  // Runs one console command and returns the output it added up to the line matching `answer`.
  std::string Ask(const std::string& command, const std::string& answer, double seconds = 10) {
    const size_t from = process->Output().size();
    process->Send(command);
    return process->WaitFor(std::regex("(" + answer + ")"), seconds, from).value_or("");
  }

  // Asks again, a moment apart, until the answer contains `expected`; whether it did.
  bool AskUntil(const std::string& command, const std::string& answer, const std::string& expected) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (Ask(command, answer).find(expected) != std::string::npos) return true;
      Pause();
    }
    return false;
  }
};

struct Match {
  std::unique_ptr<Fighter> host;
  std::unique_ptr<Fighter> first;
  std::unique_ptr<Fighter> second;

  std::vector<Fighter*> Everyone() const { return {host.get(), first.get(), second.get()}; }
};

// A host and two clients, each with all three characters.
void StartMatch(Match& match) {
  match.host =
      std::make_unique<Fighter>(std::vector<std::string>{"--host-lan", "--port", "0", "--host-player"});
  const auto port = match.host->process->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30);
  ASSERT_TRUE(port) << match.host->process->Output();
  match.first = std::make_unique<Fighter>(std::vector<std::string>{"--join", "127.0.0.1:" + *port});
  match.second = std::make_unique<Fighter>(std::vector<std::string>{"--join", "127.0.0.1:" + *port});
  ASSERT_TRUE(match.host->process->WaitForCount("Spawn player ", 3, 60)) << match.host->process->Output();
  for (Fighter* peer : match.Everyone())
    ASSERT_TRUE(peer->AskUntil("list Head", R"(\d+ object\(s\))", "3 object(s)")) << peer->process->Output();
}

void EndMatch(Match& match) {
  for (Fighter* peer : match.Everyone()) {
    if (!peer) continue;
    peer->process->Send("quit");
    EXPECT_EQ(peer->process->Finish(0, 20), 0) << peer->process->Output();
  }
}

TEST(FightEndToEnd, EveryCharacterCarriesItsHitBoxesAndOnlyItsOwnerAttacksWithIt) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  Match match;
  StartMatch(match);
  if (HasFatalFailure()) return;
  for (Fighter* peer : match.Everyone()) {
    EXPECT_NE(peer->Ask("get Head HitMark.DamageMult", "HitMark.DamageMult = [^\n]*").find("= 2"),
              std::string::npos)
        << peer->process->Output();
    EXPECT_NE(peer->Ask("get Body HitMark.DamageMult", "HitMark.DamageMult = [^\n]*").find("= 1"),
              std::string::npos)
        << peer->process->Output();
  }
  // "Farmer" names the host's character first on every peer: a client may not swing with it.
  EXPECT_NE(match.first->Ask("call Farmer CharacterSystem.DoDamage", "not sent: this client does not own it"),
            "")
      << match.first->process->Output();
  EndMatch(match);
}

// The death and respawn cycle of a player on every peer: a lethal hit on the host's character, its
// dead body everywhere, then the owner's respawn.
TEST(FightEndToEnd, ALethalHitShowsTheBodyEverywhereAndTheOwnerRespawns) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  Match match;
  StartMatch(match);
  if (HasFatalFailure()) return;
  const std::string hit = match.host->Ask("call Farmer DamageManager.ApplyDamage 255 (0,0,1) 4 0",
                                          "Farmer [A-Za-z]+\\.ApplyDamage|ApplyDamage: [^\n]*");
  ASSERT_EQ(hit.rfind("Farmer ", 0), 0u) << match.host->process->Output();
  for (Fighter* peer : match.Everyone()) {
    EXPECT_TRUE(peer->AskUntil("list FarmerDeadBody", R"(\d+ object\(s\))", "1 object(s)"))
        << peer->process->Output();
    EXPECT_EQ(peer->Ask("get Farmer DamageManager.HP", "HP = \\d+"), "HP = 0") << peer->process->Output();
  }
  match.host->Ask("call Farmer DamageManager.ReSpawn -1", "ReSpawn[^\n]*");
  EXPECT_TRUE(match.host->process->WaitForCount("RPC respawn", 1, 10)) << match.host->process->Output();
  for (Fighter* peer : match.Everyone())
    EXPECT_TRUE(peer->AskUntil("get Farmer DamageManager.HP", "HP = \\d+", "HP = 100"))
        << peer->process->Output();
  EndMatch(match);
}

// The value a `get` prints after " = ".
std::string Value(const std::string& answer) {
  const size_t equals = answer.find(" = ");
  return equals == std::string::npos ? "" : answer.substr(equals + 3);
}

struct Point {
  float x = 0, y = 0, z = 0;
};

// Where the peer has the object.
std::optional<Point> Where(Fighter& peer, const std::string& object) {
  const std::string text = Value(peer.Ask("get " + object + " Transform.position", "position = [^\n]*"));
  Point at;
  if (std::sscanf(text.c_str(), "(%f, %f, %f)", &at.x, &at.y, &at.z) != 3) return std::nullopt;
  return at;
}

// The host puts the character at `at`, a little above the ground to fall onto it (an owner's own
// jump there would be out of its reach); true once the host has it there, landed: the owner has
// reported a fall from the placed height and then kept still.
bool Place(Fighter& host, const std::string& character, Point at) {
  const float placedY = at.y + 0.5f;
  char text[96];
  std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f", at.x, placedY, at.z);
  host.Ask("call " + character + " CharacterSystem.CmdOnSpawned " + text, "CmdOnSpawned[^\n]*");
  std::optional<Point> last;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::optional<Point> seen = Where(host, character);
    if (seen && last && std::abs(seen->x - at.x) < 0.05f && std::abs(seen->z - at.z) < 0.05f &&
        placedY - seen->y > 0.01f && std::abs(seen->y - last->y) < 0.005f)
      return true;
    last = seen;
    host.Pause();
  }
  return false;
}

// The first client's attacker one metre behind the victim as the host has it, facing it along +z.
bool StepBehind(Match& match, const std::string& attacker, const std::string& victim) {
  std::optional<Point> target = Where(*match.host, victim);
  if (!target) return false;
  target->z -= 1;
  if (!Place(*match.host, attacker, *target)) return false;
  // The owner turns it; the swing goes where the host has it facing, so wait for the host to see it.
  match.first->Ask("set " + attacker + " Transform.euler 0,0,0", "euler = [^\n]*");
  for (int attempt = 0; attempt < 50; ++attempt) {
    float x = 0, y = 1, z = 0;
    const std::string euler =
        Value(match.host->Ask("get " + attacker + " Transform.euler", "euler = [^\n]*"));
    if (std::sscanf(euler.c_str(), "(%f, %f, %f)", &x, &y, &z) == 3 && (y < 1 || y > 359)) return true;
    match.host->Pause();
  }
  return false;
}

// A client walks up behind another client's character and swings at it until it dies; every peer
// shows the death and the body, and the victim's own respawn brings it back everywhere.
TEST(FightEndToEnd, AClientsBodyAttackKillsAnotherClientWhoRespawns) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  Match match;
  StartMatch(match);
  if (HasFatalFailure()) return;
  const std::string mine = "get Game GameManager.PlayerNetID";
  const std::string attackerId = Value(match.first->Ask(mine, "PlayerNetID = -?\\d+"));
  const std::string victimId = Value(match.second->Ask(mine, "PlayerNetID = -?\\d+"));
  ASSERT_NE(attackerId, "") << match.first->process->Output();
  ASSERT_NE(victimId, "") << match.second->process->Output();
  ASSERT_NE(attackerId, victimId);
  const std::string attacker = "\"Farmer[DamageManager.NetID=" + attackerId + "]\"";
  const std::string victim = "\"Farmer[DamageManager.NetID=" + victimId + "]\"";

  // The victim steps two metres aside first, off its spawn point, where a swing cannot strike
  // another character standing there.
  std::optional<Point> aside = Where(*match.second, victim);
  ASSERT_TRUE(aside);
  aside->x += 2;
  ASSERT_TRUE(Place(*match.host, victim, *aside)) << match.host->process->Output();

  // 20 a swing on the body, 40 on the head: five swings kill at most. The attacker steps up behind
  // the victim before each swing, and each swing must cost the victim health.
  int hp = 100;
  for (int swing = 0; swing < 5 && hp > 0; ++swing) {
    ASSERT_TRUE(StepBehind(match, attacker, victim)) << match.host->process->Output();
    match.first->Ask("call " + attacker + " CharacterSystem.DoDamage", "DoDamage[^\n]*");
    const int before = hp;
    for (int attempt = 0; attempt < 50 && hp == before; ++attempt) {
      hp = std::stoi("0" + Value(match.host->Ask("get " + victim + " DamageManager.HP", "HP = \\d+")));
      if (hp == before) match.host->Pause();
    }
    ASSERT_LT(hp, before) << "swing " << swing << " missed\n" << match.host->process->Output();
  }
  EXPECT_EQ(hp, 0);
  for (Fighter* peer : match.Everyone()) {
    EXPECT_TRUE(peer->AskUntil("list FarmerDeadBody", R"(\d+ object\(s\))", "1 object(s)"))
        << peer->process->Output();
    EXPECT_TRUE(peer->AskUntil("get " + victim + " DamageManager.LastHitByID", "LastHitByID = -?\\d+",
                               "= " + attackerId))
        << peer->process->Output();
    EXPECT_TRUE(peer->process->WaitForCount("Farmer " + victimId + " was killed by " + attackerId, 1, 10))
        << peer->process->Output();
  }

  match.second->Ask("call " + victim + " DamageManager.ReSpawn -1", "ReSpawn[^\n]*");
  EXPECT_TRUE(match.second->process->WaitForCount("RPC respawn", 1, 10)) << match.second->process->Output();
  for (Fighter* peer : match.Everyone())
    EXPECT_TRUE(peer->AskUntil("get " + victim + " DamageManager.HP", "HP = \\d+", "HP = 100"))
        << peer->process->Output();
  EndMatch(match);
}

}  // namespace
