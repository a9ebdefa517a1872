#pragma once
// Carries out a command-line start on the frames after StartFromCommandLine queued it, the way the
// menu would: stops or starts the match-making client, then GameManager.StartGame. Joining a
// match by name first asks for the match list (filtered by that name, asked again up to `retries`
// times with a doubling wait while the service cannot be reached or the match is not listed),
// then chooses the match; a private one's password box is answered with the given password.
//
// It then watches the start: a host that did not start, a match that could not be created or
// joined, a host that could not be reached or was lost set `Failure` (one line naming what
// failed); a host that closed the session sets `Ended`. Headless, it survives level loads and
// ExitStatus() tells the app when to stop. In a window a failed join is shown over the main menu
// instead, and the starter goes with the menu level once the session's level loads.
#include <cstdint>
#include <optional>
#include <string>

#include "game/core/MenuMessageBox.h"
#include "game/core/QuellanGameType.h"

namespace quellan {

class GameNetwork;

class CommandLineStarter : public MenuMessageBox {
  QUELLAN_COMPONENT(CommandLineStarter, MenuMessageBox)
  static void Describe(platform::TypeInfo<CommandLineStarter>& t);

  static constexpr float kLongestRetryDelay = 30;

  QuellanGameType mode = QuellanGameType::Single;
  bool joinByName = false;  // with mode Connect: find `matchName` in the match list first
  std::string level;
  std::string matchName;
  std::string joinAddress;  // "ADDR:PORT" when joining by address
  std::string password;     // for a private match's password box; never logged
  int32_t retries = 5;
  float retryDelay = 1;

  // State the app and the console read.
  std::string Failure;  // "" while nothing failed
  bool Ended = false;   // the host this client joined closed the session

  // 1 after a failure the app must end on, 0 once a joined session ended, nothing while it runs.
  std::optional<int> ExitStatus() const;

  void OnCreate() override;
  void OnFrame() override;
  void OnGui() override;

  void OpenPasswordBox(PasswordAction ok, Action cancel) override;
  void HidePasswordBox() override {}
  void ShowMessage(const std::string& text, Action first, Action second) override;

 private:
  enum class Step { Start, WaitForList, Hosting, Joining, Running, Done };
  void AskForList();
  void ListReplied(GameNetwork& network);
  void WatchHosting(GameNetwork& network);
  void WatchJoining(GameNetwork& network);
  void WatchRunning(GameNetwork& network);
  void Fail(const std::string& message, bool joining);
  std::string JoinTarget() const;

  Step step_ = Step::Start;
  int attempts_ = 0;
  int listRepliesBefore_ = 0;
  float retryAt_ = -1;  // game time of the next list request; -1 while a reply is awaited
  std::string listProblem_;
  bool clientStarted_ = false;
  bool joinFailure_ = false;
  bool headless_ = true;
  bool messageShown_ = false;
  PasswordAction pendingOk_;
};

}  // namespace quellan
