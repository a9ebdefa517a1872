#pragma once
// The player registry of a session, on the session object. The host changes the lists and writes
// them out as PlayersData, a flat text every client receives and reads back:
//   ids | teams | scores | deaths | names | every team seen
// where the first five sections hold one element per record (ID -1 skipped), each followed by ",",
// and the sixth every team text followed by ",". Two players and one empty team:
// "5,7,|,,|2,0,|1,3,|Ann,Bo,|,". Names and team texts pass SafeText before they enter the lists, so they
// never contain a separator and the text stays readable by every peer's reader. The team list keeps
// only the teams of players present and the registry at most PlayRules::kMaxPlayers records, so the
// text stays within what every client reads (MaxTextBytes). Synchronised: PlayersData (bit 0, hook
// OnDataChanged). Derived: PlayerList, TeamsList.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/PlayRules.h"
#include "game/net/PlayerData.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class PlayersManager : public platform::net::NetComponent {
  QUELLAN_COMPONENT(PlayersManager, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<PlayersManager>& t);

  static constexpr size_t kMaxNameBytes = PlayRules::kMaxNameBytes;
  static constexpr size_t kMaxTeamBytes = PlayRules::kMaxTeamBytes;

  // The longest registry text `players` records can make: every number at its widest, every name
  // and team at its longest, each player in a team of its own, and the empty team readers add.
  static constexpr size_t MaxTextBytes(size_t players) {
    constexpr size_t kNumber = 11 + 1;  // "-2147483648,"
    constexpr size_t perPlayer = kNumber * 3 + (kMaxTeamBytes + 1) * 2 + kMaxNameBytes + 1;
    return players * perPlayer + (kMaxTeamBytes + 1) + 5;
  }

  platform::net::Synced<std::string> PlayersData;
  std::vector<std::string> TeamsList;
  std::vector<PlayerData> PlayerList;
  float VersionCheckDelay = 5;  // kept for level data; nothing reads it

  void OnCreate() override;

  void ClearPlayers();
  void AddPlayer(int32_t id);
  // "" counts as a team.
  void AddTeam(const std::string& team);
  // The first record with that id, or an empty record (ID 0).
  PlayerData GetPlayerData(int32_t ID) const;
  // Adds the player when new (unless the registry is full), keeping an existing record's place; the
  // score starts again at 0. `score`, `gameKey` and `isconnected` are not used.
  void UpdatePlayerInfo(int32_t id, int32_t score, int32_t dead, const std::string& name,
                        const std::string& team, const std::string& gameKey, bool isconnected);
  void AddScore(int32_t id, int32_t score, int32_t dead);
  void RemovePlayer(int32_t id);
  void rewritePlayersData();
  // Rebuilds both lists from a registry text; a text of fewer than six sections leaves them empty.
  void ReadData(const std::string& data);
  void OnDataChanged(const std::string& data);

  // Outside text made fit for texts other players see: cleaned as every peer's text is, at most
  // `maxBytes` bytes (whole UTF-8 characters), and the registry separators "," and "|" and the
  // colour tag brackets "<" and ">" turned into spaces.
  static std::string SafeText(std::string_view text, size_t maxBytes);

 private:
  // Drops the teams no record holds, keeping the order of the rest.
  void DropUnheldTeams();
};

}  // namespace quellan
