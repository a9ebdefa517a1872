/*
 * Runs a start as a state machine that OnFrame advances through step_. Start leads to WaitForList
 * for a join by name, otherwise straight to Hosting or Joining; those move to Running once the
 * server is active or the client's level is loaded, or to Done through Fail. The class also
 * answers as a message box: a password request is kept for the next frame and a message becomes a
 * failure. Failure, joinFailure_ and Ended carry the outcome to ExitStatus and OnGui.
 */
#include "game/core/CommandLineStarter.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameManager.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/math/Rect.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "platform/scene/Registration.h"
#include "platform/ui/gui/Gui.h"

namespace quellan {

QUELLAN_REGISTER(CommandLineStarter)

using platform::Cat;

void CommandLineStarter::Describe(platform::TypeInfo<CommandLineStarter>& t) {
  t.Field("Failure", &CommandLineStarter::Failure);
  t.Field("Ended", &CommandLineStarter::Ended);
}

// A failed join in a window gives no status, because OnGui shows it and the app stays open. A
// failed host start ends the app in either case.
std::optional<int> CommandLineStarter::ExitStatus() const {
  if (!Failure.empty() && (headless_ || !joinFailure_)) return 1;
  if (Ended && headless_) return 0;
  return std::nullopt;
}

void CommandLineStarter::OnCreate() {
  headless_ = Object().OwnerWorld().Options().headless;
  // Headless there is no menu to come back to: the starter watches the whole run.
  if (headless_) Object().KeepAcrossLevels();
}

void CommandLineStarter::OnFrame() {
  platform::World& world = Object().OwnerWorld();
  Quellan& hub = Quellan::Of(world);
  GameManager* game = hub.gameManager.Get();
  GameNetwork* network = hub.gameNetwork.Get();
  if (pendingOk_) {
    // The action is moved out and the member cleared before the call, so an action that opens
    // another password box can store a new one without losing it here.
    auto ok = std::move(pendingOk_);
    pendingOk_ = nullptr;
    ok(password);
  }
  if (!game || !network) return;
  switch (step_) {
    case Step::Start:
      // Texts left from an earlier session would be taken for this start's result: WatchHosting
      // fails on a non-empty LastMatchMakerError.
      network->LastMatchMakerError.clear();
      network->LastDisconnectReason.clear();
      if (mode == QuellanGameType::Connect && joinByName) {
        network->GetStartMatchMaker(true);
        network->HostNameFillter = matchName;
        AskForList();
        return;
      }
      // As the menu's buttons: online hosting needs the match-making client, the others stop it.
      if (mode == QuellanGameType::HostOnline)
        network->GetStartMatchMaker(true);
      else if (mode != QuellanGameType::Connect)
        network->GetStartMatchMaker(false);
      // Set before StartGame, so that a Fail made during the call, which sets Done, is not
      // overwritten.
      step_ = mode == QuellanGameType::Connect ? Step::Joining : Step::Hosting;
      game->StartGame(level, mode);
      if (step_ == Step::Hosting) WatchHosting(*network);
      return;
    case Step::WaitForList:
      if (retryAt_ >= 0) {
        if (world.Time().now >= retryAt_) AskForList();
      } else if (network->MatchListReplies != listRepliesBefore_) {
        ListReplied(*network);
      }
      return;
    case Step::Hosting:
      WatchHosting(*network);
      return;
    case Step::Joining:
      WatchJoining(*network);
      return;
    case Step::Running:
      WatchRunning(*network);
      return;
    case Step::Done:
      return;
  }
}

void CommandLineStarter::AskForList() {
  platform::World& world = Object().OwnerWorld();
  Quellan& hub = Quellan::Of(world);
  // Counted before Refresh, so a reply that arrives during that call still makes a difference and
  // is noticed on a later frame.
  if (GameNetwork* network = hub.gameNetwork.Get()) listRepliesBefore_ = network->MatchListReplies;
  if (GameManager* game = hub.gameManager.Get()) game->Refresh();
  ++attempts_;
  retryAt_ = -1;
  step_ = Step::WaitForList;
}

void CommandLineStarter::ListReplied(GameNetwork& network) {
  const std::string url = platform::net::MatchMakerClient::Of(Object().OwnerWorld()).BaseUrl();
  if (network.MatchListResponse) {
    for (const platform::net::MatchEntry& match : *network.MatchListResponse) {
      // The name must match exactly; if several entries share it, the first one wins.
      if (match.name != matchName) continue;
      step_ = Step::Joining;
      network.GameSelected(match);
      if (GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get())
        game->StartGame(level, QuellanGameType::Connect);
      return;
    }
    listProblem_ = Cat("No match named '", matchName, "' is listed at ", url);
  } else {
    listProblem_ = network.LastMatchMakerError.empty()
                       ? Cat("The match-making service at ", url, " gave no match list")
                       : network.LastMatchMakerError;
  }
  // The first request is not a retry: with retries at 5, the sixth failed attempt gives up.
  if (attempts_ > retries) {
    Fail(Cat(listProblem_, " (", attempts_, attempts_ == 1 ? " attempt)" : " attempts)"), true);
    return;
  }
  // With retryDelay 1 the waits are 1, 2, 4, 8 and 16 s; a sixth would be cut from 32 to 30.
  const float delay = std::min(retryDelay * std::exp2(static_cast<float>(attempts_ - 1)), kLongestRetryDelay);
  platform::Log::Info(Cat(listProblem_, "; asking again in ", delay, " s"));
  retryAt_ = Object().OwnerWorld().Time().now + delay;
}

// An online host may wait many frames for the service, and fails only on an error or when the
// match exists but no server runs. The other modes get no wait: a server not active at the first
// look is a failure.
void CommandLineStarter::WatchHosting(GameNetwork& network) {
  if (network.IsServerActive()) {
    step_ = Step::Running;
    return;
  }
  if (mode == QuellanGameType::HostOnline) {
    const std::string url = platform::net::MatchMakerClient::Of(Object().OwnerWorld()).BaseUrl();
    if (!network.LastMatchMakerError.empty())
      Fail(
          Cat("Could not create match '", network.MatchName, "' at ", url, ": ", network.LastMatchMakerError),
          false);
    else if (network.HostedMatch() != 0)
      Fail(Cat("Could not host match '", network.MatchName, "' through the relay of ", url), false);
    return;  // the service has not answered yet
  }
  if (mode == QuellanGameType::HostLan)
    Fail(Cat("Could not host on port ", network.NetworkPort, " (in use, or not allowed)"), false);
  else
    Fail("Could not start the single player game", false);
}

std::string CommandLineStarter::JoinTarget() const {
  return joinByName ? "match '" + matchName + "'" : joinAddress;
}

// clientStarted_ remembers that the client was once active, which tells a dropped connection from
// one that never began. Joining by name, a client that is not active yet is simply waited for; by
// address it counts as failed.
void CommandLineStarter::WatchJoining(GameNetwork& network) {
  if (network.IsClientActive()) clientStarted_ = true;
  if (network.ClientLevelLoaded()) {
    step_ = Step::Running;
    return;
  }
  if (clientStarted_ && !network.IsClientActive()) {
    const std::string reason = network.LastDisconnectReason.empty() ? "lost" : network.LastDisconnectReason;
    Fail(Cat("Could not join ", JoinTarget(), ": ", reason), true);
  } else if (!clientStarted_ && !joinByName) {
    // A client that could not even start (an address that does not resolve) logged why.
    Fail(Cat("Could not join ", JoinTarget(), ": the address cannot be used"), true);
  }
}

void CommandLineStarter::WatchRunning(GameNetwork& network) {
  // Hosts are not watched once running; only a joined client that has stopped gets past this line.
  if (mode != QuellanGameType::Connect || network.IsClientActive()) return;
  step_ = Step::Done;
  // Directly and through the relay, a host that stops on purpose says so.
  const std::string& reason = network.LastDisconnectReason;
  // These reasons count as a normal end; any other, an empty one included, is reported as a
  // failure.
  if (reason == "closed" || reason == "host left" || reason == "match closed") {
    platform::Log::Info("The host closed the session");
    Ended = true;
    return;
  }
  Fail(Cat("Lost the connection to the host of ", JoinTarget(), ": ", reason), true);
}

void CommandLineStarter::Fail(const std::string& message, bool joining) {
  step_ = Step::Done;
  Failure = message;
  joinFailure_ = joining;
  messageShown_ = !headless_ && joining;
  platform::Log::Error(message);
}

void CommandLineStarter::OnGui() {
  if (!messageShown_) return;
  // Leaves 20 units free on each side of a narrow screen: a width of 600 gives a box of 560 at x
  // 20.
  const float width = std::min(platform::Gui::ScreenWidth() - 40, 640.0f);
  const platform::Rect box((platform::Gui::ScreenWidth() - width) / 2, platform::Gui::ScreenHeight() / 2 - 60,
                           width, 120);
  platform::Gui::Box(box, Failure);
  if (platform::Gui::Button(platform::Rect(box.x + width / 2 - 50, box.y + 80, 100, 30), "OK"))
    messageShown_ = false;
}

// The cancel action is dropped, and the password is handed over even when empty.
void CommandLineStarter::OpenPasswordBox(PasswordAction ok, Action) {
  // Answered on the next frame, as a user would.
  pendingOk_ = std::move(ok);
}

void CommandLineStarter::ShowMessage(const std::string& text, Action, Action second) {
  GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get();
  const std::string reason =
      network && !network->LastMatchMakerError.empty() ? network->LastMatchMakerError : text;
  // Fail comes before the second action, so step_ is already Done when the session is left and
  // WatchJoining does not report the disconnect as well.
  Fail(Cat("Could not join ", JoinTarget(), ": ", reason), true);
  // The box's second action leaves the session, as a user closing it would.
  if (second) second();
}

}  // namespace quellan
