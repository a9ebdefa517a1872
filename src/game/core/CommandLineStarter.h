#pragma once
// Carries out a command-line start on the frames after StartFromCommandLine queued it, the way the
// menu would: stops or starts the match-making client, then GameManager.StartGame. Joining a
// match by name first asks for the match list (filtered by that name, asked again a few times
// while the match is not listed), then chooses the match; a private one's password box is
// answered with the given password. Removed with the menu level when the session's level loads.
#include <cstdint>
#include <string>

#include "game/core/MenuMessageBox.h"
#include "game/core/QuellanGameType.h"

namespace quellan {

class CommandLineStarter : public MenuMessageBox {
  QUELLAN_COMPONENT(CommandLineStarter, MenuMessageBox)
  static void Describe(platform::TypeInfo<CommandLineStarter>& t) {}

  static constexpr int kListAttempts = 10;
  static constexpr float kListRetrySeconds = 2;

  QuellanGameType mode = QuellanGameType::Single;
  bool joinByName = false;  // with mode Connect: find `matchName` in the match list first
  std::string level;
  std::string matchName;
  std::string password;  // for a private match's password box; never logged

  void OnFrame() override;

  void OpenPasswordBox(PasswordAction ok, Action cancel) override;
  void HidePasswordBox() override {}
  void ShowMessage(const std::string& text, Action first, Action second) override;

 private:
  enum class Step { Start, WaitForList, Started };
  void AskForList();

  Step step_ = Step::Start;
  int attempts_ = 0;
  float askedAt_ = 0;
  PasswordAction pendingOk_;
};

}  // namespace quellan
