// A player takes a rifle in hand in the real quellan processes on loopback: a host and a client,
// then a second client joining late, all driven through the developer console on standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GameProcess;

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");

// One game process and its console.
struct Peer {
  testing_support::TempDirectory profile;
  std::unique_ptr<GameProcess> process;

  explicit Peer(std::vector<std::string> arguments) {
    for (const char* fixed : {"--headless", "--stdin", "--profile"}) arguments.emplace_back(fixed);
    arguments.push_back(profile.Path().string());
    process = std::make_unique<GameProcess>(kGame, std::move(arguments));
  }

  // The line of the next `marker` in the output, read as the answer of `command` (plain texts, no
  // patterns: the console's answers carry fixed words).
  std::string Ask(const std::string& command, const std::string& marker) {
    const size_t seen = process->Count(marker);
    process->Send(command);
    if (!process->WaitForCount(marker, seen + 1, 10)) return "";
    const std::string& output = process->Output();
    const size_t at = output.rfind(marker);
    const size_t start = output.rfind('\n', at) == std::string::npos ? 0 : output.rfind('\n', at) + 1;
    return output.substr(start, output.find('\n', at) - start);
  }
  // Asks a moment apart until the answer contains `expected`.
  bool AskUntil(const std::string& command, const std::string& answer, const std::string& expected) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (Ask(command, answer).find(expected) != std::string::npos) return true;
      process->Send("wait 0.1");
    }
    return false;
  }
  bool Quit() {
    process->Send("quit");
    return process->Finish(0, 20) == 0;
  }
};

// What a peer shows of the character: the text it was sent, what its own attach points show and how
// many rifle attachments there are (the owner keeps the hidden holstered one).
void ExpectShows(Peer& peer, const std::string& character, const std::string& equipment, int rifles) {
  EXPECT_TRUE(peer.AskUntil("get " + character + " CharacterInventory.StickerTextData",
                            "StickerTextData = ", "= " + equipment))
      << peer.process->Output();
  EXPECT_TRUE(peer.AskUntil("call " + character + " CharacterInventory.GenStickerTextData",
                            "GenStickerTextData -> ", "-> " + equipment))
      << peer.process->Output();
  EXPECT_TRUE(peer.AskUntil("list RifleEquip", " object(s)", std::to_string(rifles) + " object(s)"))
      << peer.process->Output();
}

TEST(CarryingEndToEnd, ARifleInHandShowsOnTheHostAndOnClientsThatJoinLater) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  Peer host({"--host-lan", "--host-player", "--port", "0"});
  ASSERT_TRUE(host.process->WaitForCount("Hosting on port ", 1, 30)) << host.process->Output();
  const std::string& hosting = host.process->Output();
  const size_t digits = hosting.find("Hosting on port ") + std::string("Hosting on port ").size();
  const std::string port = hosting.substr(digits, hosting.find_first_not_of("0123456789", digits) - digits);
  Peer first({"--join", "127.0.0.1:" + port});
  ASSERT_TRUE(host.process->WaitForCount("Spawn player ", 2, 60)) << host.process->Output();
  ASSERT_TRUE(first.AskUntil("list Farmer", " object(s)", "2 object(s)")) << first.process->Output();

  const std::string id = [&] {
    const std::string answer = first.Ask("get Game GameManager.PlayerNetID", "PlayerNetID = ");
    return answer.substr(answer.find("= ") + 2);
  }();
  const std::string character = "\"Farmer[DamageManager.NetID=" + id + "]\"";
  // The starter kit's axe is in the hand first.
  ASSERT_TRUE(first.AskUntil("call " + character + " CharacterInventory.GenStickerTextData",
                             "GenStickerTextData -> ", "-> 4,-1,-1,-1,"))
      << first.process->Output();

  const std::string added =
      first.Ask("call " + character + " CharacterInventory.AddItemByIndex 1 1 30", "AddItemByIndex -> ");
  EXPECT_NE(added.find("-> True"), std::string::npos) << first.process->Output();
  first.Ask("call " + character + " CharacterInventory.EquipItemByItemIndex 1", "EquipItemByItemIndex");
  // The rifle in the hand, its holster on the back hidden, the axe back on the belt.
  const std::string equipment = "1,-1,-1,4,-1,-1,-1,-1,-1,-1,";
  ExpectShows(first, character, equipment, 2);
  ExpectShows(host, character, equipment, 1);

  Peer second({"--join", "127.0.0.1:" + port});
  ASSERT_TRUE(host.process->WaitForCount("Spawn player ", 3, 60)) << host.process->Output();
  ExpectShows(second, character, equipment, 1);

  for (Peer* peer : {&second, &first, &host}) EXPECT_TRUE(peer->Quit()) << peer->process->Output();
}

}  // namespace
