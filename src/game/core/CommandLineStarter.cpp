#include "game/core/CommandLineStarter.h"

#include "game/core/GameManager.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CommandLineStarter)

void CommandLineStarter::OnFrame() {
  platform::World& world = Object().OwnerWorld();
  Quellan& hub = Quellan::Of(world);
  GameManager* game = hub.gameManager.Get();
  GameNetwork* network = hub.gameNetwork.Get();
  if (pendingOk_) {
    auto ok = std::move(pendingOk_);
    pendingOk_ = nullptr;
    ok(password);
  }
  if (!game || !network) return;
  const float now = world.Time().now;
  switch (step_) {
    case Step::Start:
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
      step_ = Step::Started;
      game->StartGame(level, mode);
      return;
    case Step::WaitForList:
      if (network->MatchListResponse) {
        for (const platform::net::MatchEntry& match : *network->MatchListResponse) {
          if (match.name != matchName) continue;
          step_ = Step::Started;
          network->GameSelected(match);
          game->StartGame(level, QuellanGameType::Connect);
          return;
        }
      }
      if (now - askedAt_ < kListRetrySeconds) return;
      if (attempts_ < kListAttempts) {
        AskForList();
        return;
      }
      step_ = Step::Started;
      platform::Log::Error("No match named " + matchName + " is listed");
      return;
    case Step::Started:
      return;
  }
}

void CommandLineStarter::AskForList() {
  platform::World& world = Object().OwnerWorld();
  if (GameManager* game = Quellan::Of(world).gameManager.Get()) game->Refresh();
  ++attempts_;
  askedAt_ = world.Time().now;
  step_ = Step::WaitForList;
}

void CommandLineStarter::OpenPasswordBox(PasswordAction ok, Action) {
  // Answered on the next frame, as a user would.
  pendingOk_ = std::move(ok);
}

void CommandLineStarter::ShowMessage(const std::string& text, Action, Action) { platform::Log::Error(text); }

}  // namespace quellan
