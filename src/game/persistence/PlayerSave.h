#pragma once
// PlayerSave: the save store of this peer (the hub's `playerSave`). It gives the installation its
// user id, turns characters into save texts and records and back, and keeps the list of user ids
// that saved here. Records go to the World's preference store, each in one grouped write, so a
// kill never leaves a record made of two saves.
// Host saves: the host keys a client's record from what it holds for the sender's character
// (UserID, UserName, CharacterKey, level) and stores its own health, needs and position; the text
// gives only the inventory and the held item. A client reaches its record only after proving its
// user id (UserProof).
// State: MainCharacter (the character LoadPlayer last loaded); the proofs of live connections.
#include <cstdint>
#include <optional>
#include <string>

#include "game/persistence/PlayerSaveData.h"
#include "game/persistence/UserProof.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class CharacterSystem;

class PlayerSave : public platform::Component {
  QUELLAN_COMPONENT(PlayerSave, platform::Component)
  static void Describe(platform::TypeInfo<PlayerSave>& t);

  platform::Ref<CharacterSystem> MainCharacter;

  void OnFirstRun() override;
  void OnFrame() override;

  // Texts and records.
  std::string PlayerSaveDataText(const PlayerSaveData& playersave) const;
  // A text with fewer than eleven parts gives an empty record (see HasParts).
  PlayerSaveData GetSaveDataFromText(const std::string& dataText) const;
  std::string GetPlayerSaveToText(CharacterSystem* character);

  // The store.
  void WriteData(const PlayerSaveData& playersave);
  PlayerSaveData ReadData(const std::string& hasKey) const;
  void SaveToLocal(const std::string& dataText);
  void SaveToServer(const std::string& dataText);
  std::string GetDataFromLocal(const std::string& hasKey) const;
  std::string GetDataFromServer(const std::string& hasKey) const;
  void ReceiveDataAndApply(const std::string& datatext, CharacterSystem& character);
  void ApplyPlayerData(const PlayerSaveData& playersave, CharacterSystem& character);
  void ApplyPlayerData(const PlayerSaveData& playersave);
  void SavePlayer(CharacterSystem& character);
  void LoadPlayer(CharacterSystem& character);
  void DeleteSave(const std::string& userID, const std::string& characterKey, const std::string& userName);
  void DeleteSave();
  bool PlayersRegister(const std::string& uid);
  std::string GetUniqueID();
  // A user id from its three numbers: seconds since 1970-01-01 08:00 UTC, microseconds of running
  // and a draw in 0..999999999, each in upper-case hexadecimal, joined by "-".
  static std::string FormUniqueID(int64_t seconds, int64_t micros, uint32_t draw);

  // The current level's name, which every save key carries.
  std::string LevelName() const;
  // The key suffix the host uses for a character: from what it holds, never from a peer's text.
  std::string HostKey(const CharacterSystem& character) const;
  // Host, for CmdSaveCharacterData: stores the sender's text with the host's own identity, health,
  // needs and position. False (nothing stored) for a text that is not one whole save.
  bool StoreFromPeer(CharacterSystem& character, const std::string& dataText);
  // Host, for CmdGetSaveData: places the character and sets its health and needs from its record,
  // and gives the record's text for the owner, which applies the inventory.
  std::string LoadForPeer(CharacterSystem& character);
  // Host, on quitting: refreshes the host-held parts (position, health, needs) of the stored
  // records of every player character it holds that has one.
  void RefreshHeldRecords();
  // The identity the host holds for a character, cleaned as it enters a record.
  static PlayerSaveData HeldIdentity(const CharacterSystem& character);
  // Host: whether the connection proved the user id (the host's own client always has).
  bool Proves(platform::net::ConnectionId connection, const std::string& userID) const;

 private:
  // Puts position, health and needs of a record on the character (the host's part of applying).
  void ApplyHeldState(const PlayerSaveData& playersave, CharacterSystem& character);
  void ApplyInventory(const PlayerSaveData& playersave, CharacterSystem& character);
  // Writes and logs a failed store instead of ending the frame.
  bool Store(const PlayerSaveData& playersave);

  UserProof proof_;
  std::string lastUniqueID_;
};

}  // namespace quellan
