// A bot on a joined client of the real game (host and client Worlds in one process): it plays the
// client's character only through keys and pointer moves that FPSInputController reads, the host
// sees the walk over the protocol, the same seed plays the same game, and it fires at a character
// in plain view in front of it but not through a wall.
#include <gtest/gtest.h>

#include <memory>

#include "game/bots/BotBrain.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSInputController.h"
#include "game/net/GamePeers.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;

constexpr float kFrame = 0.02f;

int Frames(float seconds) { return static_cast<int>(seconds / kFrame); }

// A host playing its own character and one client whose character a bot plays.
struct BotGame {
  GamePeers peers{1};
  platform::SceneObject* character = nullptr;  // the client's own, on the client
  quellan::BotBrain* bot = nullptr;

  explicit BotGame(int seed) {
    if (!peers.StartEveryone()) return;
    character = GamePeers::OwnCharacter(Client());
    platform::WorldScope scope(Client());
    platform::SceneObject& object = Client().CreateObject("Bot");
    object.KeepAcrossLevels();
    bot = &object.Add<quellan::BotBrain>();
    bot->Seed = seed;
    bot->StatusInterval = 0;
  }
  platform::World& Client() { return peers.Client(0); }
  Vector3 Position() const { return character->Transform().Position(); }
  // The client's character as the host has it.
  platform::SceneObject* OnHost() {
    const int32_t id = character->Get<quellan::CharacterSystem>()->NetID.Get();
    for (platform::SceneObject* other : GamePeers::Characters(peers.Host()))
      if (other->Get<quellan::CharacterSystem>()->NetID.Get() == id) return other;
    return nullptr;
  }
  bool FireHeld() { return platform::Input::Of(Client()).ButtonHeld("Fire1"); }
};

float FlatDistance(const Vector3& a, const Vector3& b) {
  return Vector3(a.x - b.x, 0, a.z - b.z).Magnitude();
}

TEST(BotBrain, PlaysTheClientsCharacterThroughItsFirstPersonInput) {
  BotGame game(3);
  ASSERT_TRUE(game.bot) << "no character for every peer";
  platform::SceneObject* onHost = game.OnHost();
  ASSERT_TRUE(onHost);
  const Vector3 start = game.Position();
  const Vector3 startOnHost = onHost->Transform().Position();

  game.peers.Step(Frames(10), kFrame);
  EXPECT_GT(game.bot->Walked, 8.0f) << game.bot->Status();
  EXPECT_GT(FlatDistance(game.Position(), start), 3.0f) << game.bot->Status();
  EXPECT_GT(FlatDistance(onHost->Transform().Position(), startOnHost), 3.0f)
      << "the host did not see the walk";

  // Without the keyboard front-end nothing moves the character: the bot has no other way in.
  BotGame idle(3);
  ASSERT_TRUE(idle.bot);
  idle.character->Get<quellan::FPSInputController>()->SetEnabled(false);
  const Vector3 idleStart = idle.Position();
  idle.peers.Step(Frames(5), kFrame);
  EXPECT_LT(FlatDistance(idle.Position(), idleStart), 0.05f);
  EXPECT_LT(idle.bot->Walked, 0.05f);
}

TEST(BotBrain, TheSameSeedPlaysTheSameGame) {
  BotGame first(5), second(5);
  ASSERT_TRUE(first.bot && second.bot);
  first.peers.Step(Frames(6), kFrame);
  second.peers.Step(Frames(6), kFrame);
  EXPECT_EQ(first.bot->Status(), second.bot->Status());
  EXPECT_LT((first.Position() - second.Position()).Magnitude(), 1e-3f);

  // Another seed picks other goals from the same place.
  platform::WorldScope scope(first.Client());
  platform::SceneObject& other = first.Client().CreateObject("Other bot");
  quellan::BotBrain& otherBot = other.Add<quellan::BotBrain>();
  otherBot.Seed = 6;
  quellan::BotBrain& sameBot = first.Client().CreateObject("Same bot").Add<quellan::BotBrain>();
  sameBot.Seed = 5;
  otherBot.NewGoal();
  sameBot.NewGoal();
  EXPECT_GT((otherBot.Goal - sameBot.Goal).Magnitude(), 0.1f);
}

TEST(BotBrain, FiresAtACharacterInPlainViewButNotThroughAWall) {
  BotGame game(9);
  ASSERT_TRUE(game.bot);
  game.peers.Step(Frames(1), kFrame);
  // The host's own character steps in front of the bot, who stops thinking meanwhile.
  game.bot->SetEnabled(false);
  platform::SceneObject* target = GamePeers::OwnCharacter(game.peers.Host());
  ASSERT_TRUE(target);
  const Vector3 ahead = game.character->Transform().Forward();
  const Vector3 spot = game.Position() + Vector3(ahead.x, 0, ahead.z).Normalized() * 6.0f;
  {
    platform::WorldScope scope(game.peers.Host());
    target->Get<quellan::CharacterSystem>()->CmdOnSpawned(spot + Vector3(0, 0.5f, 0));
  }
  game.peers.Step(Frames(0.5f), kFrame);
  game.bot->SetEnabled(true);
  // The trigger key pressed in one frame is read at the next frame's input.
  ASSERT_TRUE(game.peers.StepUntil([&] { return game.FireHeld(); }, Frames(1))) << game.bot->Status();
  EXPECT_GT(game.bot->ShootingFrames, 0);

  // A wall between them hides the target: the trigger is let go.
  {
    platform::WorldScope scope(game.Client());
    platform::SceneObject& wall = game.Client().CreateObject("Wall");
    const Vector3 between = (game.Position() + target->Transform().Position()) * 0.5f;
    wall.Transform().SetPosition(between + Vector3(0, 1, 0));
    wall.Transform().SetRotation(
        platform::Quaternion::LookRotation(target->Transform().Position() - game.Position()));
    wall.Add<platform::BoxCollider>().Size = Vector3(6, 4, 0.3f);
  }
  ASSERT_TRUE(game.peers.StepUntil([&] { return !game.FireHeld(); }, Frames(0.5f))) << game.bot->Status();
  const int32_t shooting = game.bot->ShootingFrames;
  game.peers.Step(Frames(1), kFrame);
  EXPECT_EQ(game.bot->ShootingFrames, shooting);
}

}  // namespace
