/*
 * Keeps the session's players in two lists and carries them to the peers as one delimited string.
 * On the host, UpdatePlayerInfo, AddScore and RemovePlayer change PlayerList and finish with
 * rewritePlayersData, which assigns the synchronised text. On a peer, the hook OnDataChanged
 * passes that text to ReadData, which clears both lists and fills them again. AddPlayer, AddTeam
 * and ClearPlayers touch only the lists, so a caller that uses them alone must call
 * rewritePlayersData before anyone else sees the change.
 */
#include "game/net/PlayersManager.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/core/Text.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(PlayersManager)

namespace {

constexpr char kSectionSeparator = '|';
constexpr char kElementSeparator = ',';
constexpr size_t kSections = 6;

// Checked when compiling: raising the player, name or team limits too far stops the build instead
// of producing a text that clients cannot read.
static_assert(PlayersManager::MaxTextBytes(PlayRules::kMaxPlayers) <= PlayRules::kClientTextLimit,
              "a full registry must fit in the text every client reads");

// Every piece between separators, empty ones included: "a,,b," gives "a", "", "b", "".
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, end - start));
    // After a separator at the very end, start equals the text's length. The next find then fails
    // and substr gives the empty last piece, which is how the loop ends.
    start = end + 1;
  }
}

// Lets a short column be read without going out of bounds. The fallback is static because a
// reference to it leaves the function.
const std::string& ElementOr(const std::vector<std::string>& list, size_t index) {
  static const std::string kEmpty;
  return index < list.size() ? list[index] : kEmpty;
}

// A missing element and one that ParseInt32 gives no value for both count as 0.
int32_t NumberOr0(const std::vector<std::string>& list, size_t index) {
  return platform::ParseInt32(ElementOr(list, index)).value_or(0);
}

}  // namespace

void PlayersManager::Describe(platform::net::NetTypeInfo<PlayersManager>& t) {
  t.Synced("PlayersData", &PlayersManager::PlayersData, 0, &PlayersManager::OnDataChanged);
  t.Field("TeamsList", &PlayersManager::TeamsList);
  t.Field("PlayerList", &PlayersManager::PlayerList);
  t.Field("VersionCheckDelay", &PlayersManager::VersionCheckDelay);
}

void PlayersManager::OnCreate() { ClearPlayers(); }

void PlayersManager::ClearPlayers() {
  PlayerList.clear();
  TeamsList.clear();
}

void PlayersManager::AddPlayer(int32_t id) { PlayerList.push_back(PlayerData{id, 0, "", 0, ""}); }

void PlayersManager::AddTeam(const std::string& team) {
  if (std::find(TeamsList.begin(), TeamsList.end(), team) == TeamsList.end()) TeamsList.push_back(team);
}

PlayerData PlayersManager::GetPlayerData(int32_t ID) const {
  for (const PlayerData& player : PlayerList)
    if (player.ID == ID) return player;
  return PlayerData{};
}

void PlayersManager::UpdatePlayerInfo(int32_t id, int32_t, int32_t dead, const std::string& name,
                                      const std::string& team, const std::string&, bool) {
  const std::string safeName = SafeText(name, kMaxNameBytes);
  const std::string safeTeam = SafeText(team, kMaxTeamBytes);
  auto record =
      std::find_if(PlayerList.begin(), PlayerList.end(), [&](const PlayerData& p) { return p.ID == id; });
  if (record == PlayerList.end()) {
    // A full registry turns away new ids only; a player already listed can still be updated.
    if (PlayerList.size() >= static_cast<size_t>(PlayRules::kMaxPlayers)) {
      platform::Log::Warning(platform::Cat("Player ", id, " not registered: the registry is full"));
      return;
    }
    AddPlayer(id);
    // Taken afresh because the push_back in AddPlayer may move the storage and leaves the old end
    // iterator invalid.
    record = PlayerList.end() - 1;
  }
  const size_t place = static_cast<size_t>(record - PlayerList.begin());
  // The new team goes in first, then the record changes, then unheld teams are dropped. If the
  // only player of "Red" moves to "Blue", the list becomes Red, Blue and then Blue; dropping
  // before the record changed would keep Red.
  AddTeam(safeTeam);
  PlayerList[place] = PlayerData{id, 0, safeTeam, dead, safeName};
  DropUnheldTeams();
  rewritePlayersData();
}

// Both numbers are added to the totals: a record at 2 and 0 given 3 and 1 becomes 5 and 1. An
// unknown id changes nothing and sends nothing.
void PlayersManager::AddScore(int32_t id, int32_t score, int32_t dead) {
  for (PlayerData& player : PlayerList) {
    if (player.ID != id) continue;
    player.Score += score;
    player.Dead += dead;
    rewritePlayersData();
    return;
  }
}

void PlayersManager::RemovePlayer(int32_t id) {
  platform::Log::Info(platform::Cat(id, " Removed"));
  auto record =
      std::find_if(PlayerList.begin(), PlayerList.end(), [&](const PlayerData& p) { return p.ID == id; });
  // An unknown id is logged above but leaves the text unwritten, so no update goes out for it.
  if (record == PlayerList.end()) return;
  PlayerList.erase(record);
  DropUnheldTeams();
  rewritePlayersData();
}

void PlayersManager::rewritePlayersData() {
  std::string ids, teams, scores, deaths, names;
  for (const PlayerData& player : PlayerList) {
    // A skipped record must be missing from all five columns at once, because readers match them
    // by position.
    if (player.ID == -1) continue;
    ids += platform::Cat(player.ID, kElementSeparator);
    teams += platform::Cat(player.Team, kElementSeparator);
    scores += platform::Cat(player.Score, kElementSeparator);
    deaths += platform::Cat(player.Dead, kElementSeparator);
    names += platform::Cat(player.Name, kElementSeparator);
  }
  std::string allTeams;
  for (const std::string& team : TeamsList) allTeams += platform::Cat(team, kElementSeparator);
  PlayersData = platform::Cat(ids, kSectionSeparator, teams, kSectionSeparator, scores, kSectionSeparator,
                              deaths, kSectionSeparator, names, kSectionSeparator, allTeams);
}

void PlayersManager::ReadData(const std::string& data) {
  ClearPlayers();
  const std::vector<std::string> sections = Split(data, kSectionSeparator);
  // More than six sections are accepted and the extra ones ignored.
  if (sections.size() < kSections) return;
  const std::vector<std::string> ids = Split(sections[0], kElementSeparator);
  const std::vector<std::string> teams = Split(sections[1], kElementSeparator);
  const std::vector<std::string> scores = Split(sections[2], kElementSeparator);
  const std::vector<std::string> deaths = Split(sections[3], kElementSeparator);
  const std::vector<std::string> names = Split(sections[4], kElementSeparator);
  for (size_t i = 0; i < ids.size(); ++i) {
    // "5,7," splits into "5", "7" and "", and the empty piece after the last comma is no player.
    // The ids decide how many records there are; shorter columns give 0 or "".
    if (ids[i].empty()) continue;
    PlayerList.push_back(PlayerData{NumberOr0(ids, i), NumberOr0(scores, i), ElementOr(teams, i),
                                    NumberOr0(deaths, i), ElementOr(names, i)});
  }
  // A set, not AddTeam's search: a long text must not cost the square of its length.
  std::unordered_set<std::string> seen;
  // The trailing comma is not filtered here: "Red," gives "Red" and "", so a peer's list also
  // holds the empty team. The set keeps its own copy, which makes moving the string afterwards
  // fine.
  for (std::string& team : Split(sections[5], kElementSeparator))
    if (seen.insert(team).second) TeamsList.push_back(std::move(team));
}

void PlayersManager::DropUnheldTeams() {
  // The views point into the records' own strings, so PlayerList must not change while this set is
  // in use. A player without a team keeps "" in the list.
  std::unordered_set<std::string_view> held;
  for (const PlayerData& player : PlayerList) held.insert(player.Team);
  std::erase_if(TeamsList, [&](const std::string& team) { return !held.count(team); });
}

void PlayersManager::OnDataChanged(const std::string& data) {
  PlayersData = data;
  ReadData(data);
}

std::string PlayersManager::SafeText(std::string_view text, size_t maxBytes) {
  std::string safe = platform::CleanPeerText(text, maxBytes);
  // One byte for one byte, so the length bound holds.
  for (char& c : safe)
    if (c == ',' || c == '|' || c == '<' || c == '>') c = ' ';
  return safe;
}

}  // namespace quellan
