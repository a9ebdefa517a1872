// Two players fight in the real quellan processes on loopback: a host and two joined clients, driven
// through the developer console on their standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
};

struct Match {
  std::unique_ptr<Fighter> host;
  std::unique_ptr<Fighter> first;
  std::unique_ptr<Fighter> second;

  std::vector<Fighter*> Everyone() const { return {host.get(), first.get(), second.get()}; }
};

// A host and two clients, each with all three characters.
void StartMatch(Match& match) {
  match.host = std::make_unique<Fighter>(std::vector<std::string>{"--host-lan", "--port", "0"});
  const auto port = match.host->process->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30);
  ASSERT_TRUE(port) << match.host->process->Output();
  match.first = std::make_unique<Fighter>(std::vector<std::string>{"--join", "127.0.0.1:" + *port});
  match.second = std::make_unique<Fighter>(std::vector<std::string>{"--join", "127.0.0.1:" + *port});
  ASSERT_TRUE(match.host->process->WaitForCount("Spawn player ", 3, 60)) << match.host->process->Output();
  for (Fighter* peer : match.Everyone()) {
    bool three = false;
    for (int attempt = 0; attempt < 50 && !three; ++attempt)
      three = peer->Ask("list Head", R"(\d+ object\(s\))").find("3 object(s)") != std::string::npos ||
              (peer->Pause(), false);
    ASSERT_TRUE(three) << peer->process->Output();
  }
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
    bool dead = false;
    for (int attempt = 0; attempt < 50 && !dead; ++attempt)
      dead =
          peer->Ask("list FarmerDeadBody", R"(\d+ object\(s\))").find("1 object(s)") != std::string::npos ||
          (peer->Pause(), false);
    EXPECT_TRUE(dead) << peer->process->Output();
    EXPECT_EQ(peer->Ask("get Farmer DamageManager.HP", "HP = \\d+"), "HP = 0") << peer->process->Output();
  }
  match.host->Ask("call Farmer DamageManager.ReSpawn -1", "ReSpawn[^\n]*");
  EXPECT_TRUE(match.host->process->WaitForCount("RPC respawn", 1, 10)) << match.host->process->Output();
  for (Fighter* peer : match.Everyone()) {
    bool alive = false;
    for (int attempt = 0; attempt < 50 && !alive; ++attempt)
      alive = peer->Ask("get Farmer DamageManager.HP", "HP = \\d+") == "HP = 100" || (peer->Pause(), false);
    EXPECT_TRUE(alive) << peer->process->Output();
  }
  EndMatch(match);
}

}  // namespace
