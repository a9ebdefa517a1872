// The local player's life: the periodic save, death, the automatic respawn and its countdown on
// the "Afterdead" panel, the respawn button, the spectator camera, and Reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/core/AfterDeadHUD.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/core/SpectreCamera.h"
#include "game/persistence/PlayerSave.h"
#include "game/persistence/PlayerSaveFixture.h"
#include "platform/audio/SoundListener.h"
#include "platform/core/Clock.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/widgets/Text.h"
#include "support/TestWorld.h"

namespace {

using quellan::CharacterSystem;
using quellan::PlayerManager;

// A fixture with one player's character, the manager that watches it, the panel shown after death
// and the spectator camera. The tests step the clock by hand, so saves and respawns fall in known
// frames.
class PlayerLife : public ::testing::Test {
 protected:
  PlayerLife() {
    platform::World& world = peer_.World();
    manager_ = &world.CreateObject("PlayerManager").Add<PlayerManager>();
    // Registers the manager with this world's Quellan, through which other game code can reach it.
    quellan::Quellan::Of(world).playerManager = manager_;
    platform::SceneObject& panel = world.CreateObject("Afterdead");
    hud_ = &panel.Add<quellan::AfterDeadHUD>();
    hud_->SpawnText = &world.CreateObject("Countdown", &panel.Transform()).Add<platform::Text>();
    button_ = &world.CreateObject("Respawn", &panel.Transform());
    hud_->SpawnButton = button_;
    platform::SceneObject& spectre = world.CreateObject("SpectreCamera");
    spectre.Add<platform::Camera>();
    // The spectator's listener starts off, so a test can tell that death switched it on and that
    // the respawn switched it off again.
    spectre.Add<platform::SoundListener>().SetEnabled(false);
    spectre_ = &spectre.Add<quellan::SpectreCamera>();
    farmer_ = &peer_.Farmer({0, 1, 0});
    farmer_->NetID = 1;  // a player's character, not a host-driven one
  }
  // Steps 0.1 s frames until the clock reaches `time`.
  void RunUntil(float time) {
    while (platform::Clock::Now() < time - 1e-4f) peer_.World().Step(0.1f);
  }
  // 255 is far above the health these tests use, so one call kills, at once and without a frame in
  // between.
  void Kill() { farmer_->ApplyDamage(255, {0, 0, 1}, -1, 0); }
  // The listener that hears, and that it is the only one.
  const platform::SoundListener* Ears() {
    std::vector<const platform::SoundListener*> hearing;
    for (const platform::SoundListener* listener : peer_.World().FindAll<platform::SoundListener>())
      if (listener->Enabled()) hearing.push_back(listener);
    // None and several both give null, so a test comparing with the expected listener also fails
    // when two hear at the same time.
    return hearing.size() == 1 ? hearing.front() : nullptr;
  }
  std::string Countdown() const { return hud_->SpawnText->GetText(); }

  // Declared before peer_, which is built from its path; members are destroyed in reverse order,
  // so the directory outlasts the world that saves into it.
  testing_support::TempDirectory profile_;
  game_testing::SaveWorld peer_{profile_.Path()};
  // The world owns the objects behind these pointers; the fixture only borrows them.
  PlayerManager* manager_ = nullptr;
  quellan::AfterDeadHUD* hud_ = nullptr;
  platform::SceneObject* button_ = nullptr;
  quellan::SpectreCamera* spectre_ = nullptr;
  CharacterSystem* farmer_ = nullptr;
};

TEST_F(PlayerLife, AnAutomaticRespawnCountsDownFromTheLastTimeAliveAndHidesTheButton) {
  manager_->AutoRespawn = true;
  manager_->AutoRespawnDelay = 3;
  // Ten seconds alive first: a delay counted from the start of the world instead of from death
  // would already be over.
  RunUntil(10);
  // Nothing in the fixture assigns PlayingCharacter, so this shows that the manager found the
  // character by itself.
  ASSERT_EQ(manager_->PlayingCharacter.Get(), farmer_);
  Kill();
  ASSERT_FALSE(farmer_->IsAlive);
  peer_.World().Step(0.1f);
  // One frame of 0.1 s after death 2.9 s remain, and the text drops the fraction.
  EXPECT_EQ(Countdown(), "respawn in 2 second");
  EXPECT_FALSE(button_->ActiveSelf());
  EXPECT_TRUE(spectre_->Get<platform::Camera>()->Enabled()) << "the spectator camera is off while dead";
  EXPECT_EQ(Ears(), spectre_->Get<platform::SoundListener>()) << "the body's ears still hear";
  // Copied while the character is dead, so the deadline the loop works toward stays fixed even if
  // the manager renews its own value.
  const float lastAlive = manager_->lastAliveTime;
  EXPECT_NEAR(lastAlive, 10, 0.15f);
  // Steps only while the next frame would not pass the deadline, so every frame in the loop must
  // still find the character dead and the one after it must respawn it.
  while (platform::Clock::Now() + 0.1f <= lastAlive + 3) {
    peer_.World().Step(0.1f);
    ASSERT_FALSE(farmer_->IsAlive) << "respawned before the delay was over, at " << platform::Clock::Now();
    // Less than one second is left here, which the text shows as 0.
    if (platform::Clock::Now() > lastAlive + 2) {
      EXPECT_EQ(Countdown(), "respawn in 0 second");
    }
  }
  peer_.World().Step(0.1f);
  EXPECT_TRUE(farmer_->IsAlive) << "not respawned in the first frame after the delay";
  EXPECT_TRUE(peer_.World().Logs().Contains("Chaacter respawned ("));
  // The camera and the ears are checked one frame after the respawn, which gives them a step to
  // switch back.
  peer_.World().Step(0.1f);
  EXPECT_FALSE(spectre_->Get<platform::Camera>()->Enabled());
  ASSERT_NE(Ears(), nullptr);
  EXPECT_TRUE(Ears()->Transform().IsChildOf(farmer_->Transform())) << "the player's own ears hear again";
}

TEST_F(PlayerLife, WithoutRespawnSwitchesTheDeadStayDeadAndTheButtonRespawnsThem) {
  manager_->AutoRespawn = false;
  manager_->AskForRespawn = false;
  // Lets the manager see the character alive before it dies.
  peer_.Frames(2);
  Kill();
  RunUntil(30);
  EXPECT_FALSE(farmer_->IsAlive);
  EXPECT_EQ(Countdown(), "");
  EXPECT_TRUE(button_->ActiveSelf());
  EXPECT_TRUE(spectre_->Get<platform::Camera>()->Enabled());
  // Calls what the button would trigger; the respawn is then checked after one more frame.
  hud_->ReSpawn();
  peer_.Frames(1);
  EXPECT_TRUE(farmer_->IsAlive);
  EXPECT_FALSE(hud_->Object().ActiveSelf()) << "the panel stays after its button";
}

TEST_F(PlayerLife, TheCharacterSavesEveryIntervalAndResetRestoresTheSwitches) {
  manager_->SaveInterval = 5;
  quellan::PlayerSave& save = peer_.Save();
  const std::string key = save.HostKey(*farmer_);
  // The health serves as a marker: 40 in the file can only come from the first save, and 30 only
  // from the second.
  farmer_->HP = 40;
  RunUntil(4.9f);
  // An empty UID is what reading a key gives before anything was saved under it.
  EXPECT_EQ(save.ReadData(key).UID, "") << "saved before the first interval";
  // The checks sit 0.1 s on either side of each interval, as the clock adds up float steps and may
  // not land on 5 exactly.
  RunUntil(5.1f);
  EXPECT_EQ(save.ReadData(key).Health, 40);
  farmer_->HP = 30;
  RunUntil(9.9f);
  EXPECT_EQ(save.ReadData(key).Health, 40) << "saved before the interval";
  RunUntil(10.1f);
  EXPECT_EQ(save.ReadData(key).Health, 30);

  // Both switches are set against the values Reset must bring back, so a Reset that did nothing
  // would fail.
  manager_->AutoRespawn = true;
  manager_->SavePlayer = false;
  manager_->Reset();
  EXPECT_FALSE(manager_->AutoRespawn);
  EXPECT_TRUE(manager_->SavePlayer);
}

}  // namespace
