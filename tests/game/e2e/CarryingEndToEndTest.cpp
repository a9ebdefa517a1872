// A player takes a rifle in hand in the real quellan processes on loopback: a host and a client,
// then a second client joining late, all driven through the developer console on standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/e2e/ConsolePeer.h"

namespace {

using game_testing::ConsolePeer;

// What a peer shows of the character: the text it was sent, what its own attach points show and how
// many rifle attachments there are (the owner keeps the hidden holstered one).
void ExpectShows(ConsolePeer& peer, const std::string& character, const std::string& equipment, int rifles) {
  EXPECT_TRUE(peer.GetUntil(character, "CharacterInventory.StickerTextData", equipment)) << peer.Output();
  EXPECT_TRUE(peer.AskUntil("call " + character + " CharacterInventory.GenStickerTextData",
                            "GenStickerTextData -> [^\n]*", "-> " + equipment))
      << peer.Output();
  EXPECT_TRUE(peer.Until([&] { return peer.List("RifleEquip") == rifles; })) << peer.Output();
}

TEST(CarryingEndToEnd, ARifleInHandShowsOnTheHostAndOnClientsThatJoinLater) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  ConsolePeer host = ConsolePeer::Host({"--host-player"});
  ASSERT_FALSE(host.Port().empty()) << host.Output();
  ConsolePeer first = ConsolePeer::Join(host.Port());
  ASSERT_TRUE(host.Process().WaitForCount("Spawn player ", 2, 60)) << host.Output();
  ASSERT_TRUE(first.Until([&] { return first.List("Farmer") == 2; })) << first.Output();

  const std::string character = game_testing::CharacterSelector(first.Get("Game", "GameManager.PlayerNetID"));
  // The starter kit's axe is in the hand first.
  ASSERT_TRUE(first.AskUntil("call " + character + " CharacterInventory.GenStickerTextData",
                             "GenStickerTextData -> [^\n]*", "-> 4,-1,-1,-1,"))
      << first.Output();

  EXPECT_EQ(first.Call(character, "CharacterInventory.AddItemByIndex", "1 1 30"), "AddItemByIndex -> True")
      << first.Output();
  first.Call(character, "CharacterInventory.EquipItemByItemIndex", "1");
  // The rifle in the hand, its holster on the back hidden, the axe back on the belt.
  const std::string equipment = "1,-1,-1,4,-1,-1,-1,-1,-1,-1,-1,";
  ExpectShows(first, character, equipment, 2);
  ExpectShows(host, character, equipment, 1);

  ConsolePeer second = ConsolePeer::Join(host.Port());
  ASSERT_TRUE(host.Process().WaitForCount("Spawn player ", 3, 60)) << host.Output();
  ExpectShows(second, character, equipment, 1);

  for (ConsolePeer* peer : {&second, &first, &host}) EXPECT_TRUE(peer->Quit()) << peer->Output();
}

}  // namespace
