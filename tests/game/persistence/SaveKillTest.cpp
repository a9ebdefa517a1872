// Saves are never torn: a child process saves one record over and over through the save store and
// is killed with SIGKILL at random moments; every record read back must be one whole save, never
// older than the last save the child saw finish. QUELLAN_SAVE_KILLS sets the number of kills.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "game/persistence/PlayerSave.h"
#include "game/persistence/PlayerSaveFixture.h"
#include "game/persistence/PlayerSaveText.h"
#include "platform/core/Text.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/TestWorld.h"

namespace {

using quellan::PlayerSaveData;

const std::string kSuffix = "U_Mainmenu_K_N";

// Save number `n`: every field says n, so a record mixing two saves shows.
PlayerSaveData SaveNumber(int32_t n) {
  PlayerSaveData save;
  save.UID = "U";
  save.PlayerName = "N";
  save.CharacterKey = "K";
  save.ItemData = platform::Cat("KV3,", n, ",-1,-1|");
  save.EquipData = platform::Cat(n, ",-1,");
  save.FPSItemIndex = n;
  save.Position = platform::Cat(n, ",", n, ",", n);
  save.LevelName = platform::Cat("L", n);
  save.Food = static_cast<uint8_t>(n % 256);
  save.Water = static_cast<uint8_t>((n + 1) % 256);
  save.Health = static_cast<uint8_t>((n + 2) % 256);
  return save;
}

// The child: saves until killed, telling the parent the number of each save that returned.
[[noreturn]] void SaveForever(const std::filesystem::path& profile, int acks) {
  try {
    game_testing::SaveWorld peer(profile);
    quellan::PlayerSave& store = peer.Save();
    for (int32_t n = store.ReadData(kSuffix).FPSItemIndex + 1;; ++n) {
      store.WriteData(SaveNumber(n));
      if (write(acks, &n, sizeof n) != sizeof n) _exit(1);
    }
  } catch (...) {
  }
  _exit(2);
}

int Kills() {
  const char* text = std::getenv("QUELLAN_SAVE_KILLS");
  const auto parsed = text ? platform::ParseInt32(text) : std::nullopt;
  return parsed && *parsed > 0 ? *parsed : 50;
}

TEST(SaveKill, EveryRecordReadBackIsOneWholeSaveAndNoAcknowledgedSaveIsLost) {
  testing_support::TempDirectory profile;
  std::mt19937 random(12345);
  const int kills = Kills();
  int torn = 0;
  int32_t lastSeen = 0;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(acks[0]);
      SaveForever(profile.Path(), acks[1]);
    }
    close(acks[1]);
    // Wait for a first save, then let it run a random while, reading what it acknowledges.
    int32_t acknowledged = -1;
    pollfd readable{acks[0], POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 20000), 1) << "the saver made no progress";
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 20000);
    int32_t n = 0;
    while (std::chrono::steady_clock::now() < until && read(acks[0], &n, sizeof n) == sizeof n)
      acknowledged = n;
    kill(pid, SIGKILL);
    while (read(acks[0], &n, sizeof n) == sizeof n) acknowledged = n;
    close(acks[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saver ended early, status " << status;

    platform::PreferenceStore prefs(profile.Path());
    const PlayerSaveData stored = quellan::PlayerSaveText::ReadRecord(prefs, kSuffix);
    const int32_t number = stored.FPSItemIndex;
    if (stored != SaveNumber(number)) ++torn;
    EXPECT_EQ(stored, SaveNumber(number)) << "a record made of two saves";
    EXPECT_GE(number, acknowledged) << "a save that returned was lost";
    EXPECT_GE(number, lastSeen);
    lastSeen = number;
  }
  std::printf("save kill test: %d kills, %d torn records, %d saves\n", kills, torn, lastSeen);
}

}  // namespace
