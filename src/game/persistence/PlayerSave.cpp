/*
 * Moves a player's progress between the live character, a text form and the preference store.
 * SavePlayer and LoadPlayer work for the local player with the identity in GameManager;
 * StoreFromPeer, LoadForPeer and RefreshHeldRecords work on the host with the identity and state
 * of the character it holds. Both routes write through Store and read through ReadData, under a
 * key made of user id, level, character key and name, so these four must match for a save to be
 * found again. An empty UID in a record read back means that nothing was saved. Store errors are
 * caught and logged here.
 */
#include "game/persistence/PlayerSave.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>
#include <vector>

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/GameManager.h"
#include "game/core/PlayRules.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/InventoryText.h"
#include "game/persistence/PlayerSaveText.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetworkSession.h"
#include "platform/prefs/PreferenceBatch.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(PlayerSave)

namespace {

constexpr const char* kUserIdKey = "UID";
constexpr const char* kPlayersKey = "PLAYERS";
// 1970-01-01 08:00:00 UTC, where the first part of a user id counts from.
constexpr int64_t kIdEpochSeconds = 8 * 3600;
constexpr int64_t kMicrosWrap = int64_t{1} << 31;

// Digits come out lowest first and are put in front: 26 gives "A", then "1A". The loop runs at
// least once, so 0 gives "0" and not an empty string, and there are no leading zeros.
std::string Hex(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 0xf]);
    value >>= 4;
  } while (value != 0);
  return out;
}

}  // namespace

void PlayerSave::Describe(platform::TypeInfo<PlayerSave>& t) {
  t.Field("MainCharacter", &PlayerSave::MainCharacter);
  t.Method("GetUniqueID", &PlayerSave::GetUniqueID);
  t.Method("PlayersRegister", &PlayerSave::PlayersRegister);
  t.Method("SaveToLocal", &PlayerSave::SaveToLocal);
  t.Method("SaveToServer", &PlayerSave::SaveToServer);
  t.Method("GetDataFromLocal", &PlayerSave::GetDataFromLocal);
  t.Method("GetDataFromServer", &PlayerSave::GetDataFromServer);
  // The cast picks the three-argument overload; the bare name would be ambiguous.
  t.Method("DeleteSave",
           static_cast<void (PlayerSave::*)(const std::string&, const std::string&, const std::string&)>(
               &PlayerSave::DeleteSave));
  t.Method("LevelName", &PlayerSave::LevelName);
}

void PlayerSave::OnFirstRun() {
  GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get();
  // An id that is already set, for example by something that ran earlier, is left alone and is not
  // written to the store.
  if (!game || !game->UserID.empty()) return;
  platform::Log::Info("UID is not assigned");
  try {
    platform::PreferenceStore& prefs = Object().OwnerWorld().Prefs();
    game->UserID = prefs.GetString(kUserIdKey);
    if (!game->UserID.empty()) {
      platform::Log::Info("UID is " + game->UserID);
      return;
    }
    // Assigned before it is stored, so if the write throws, the player still has an id for this
    // run, though the next run will not find it.
    game->UserID = GetUniqueID();
    prefs.SetString(kUserIdKey, game->UserID);
    platform::Log::Info("UID is generated " + game->UserID);
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not keep the user id: ") + error.what());
  }
}

void PlayerSave::OnFrame() {
  const GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get();
  proof_.Tick(Object().OwnerWorld(), *this, game ? game->UserID : std::string());
}

std::string PlayerSave::PlayerSaveDataText(const PlayerSaveData& playersave) const {
  return PlayerSaveText::ToText(playersave);
}

PlayerSaveData PlayerSave::GetSaveDataFromText(const std::string& dataText) const {
  return PlayerSaveText::FromText(dataText).value_or(PlayerSaveData{});
}

std::string PlayerSave::LevelName() const { return Object().OwnerWorld().Levels().ActiveLevel(); }

// Also enters the user id in the players list as a side effect. A character without an inventory
// or without CharacterLiving still gives a text, with those fields at their defaults.
std::string PlayerSave::GetPlayerSaveToText(CharacterSystem* character) {
  const GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get();
  if (!game || !character) return "";
  PlayersRegister(game->UserID);
  PlayerSaveData save;
  save.UID = game->UserID;
  save.PlayerName = game->UserName;
  save.CharacterKey = character->CharacterKey.Get();
  if (const CharacterInventory* inventory = character->inventory.Get()) {
    save.ItemData = inventory->GetItemDataText();
    save.EquipData = inventory->GenStickerTextData();
    save.FPSItemIndex = inventory->GetCollectorFPSindex();
  }
  save.Position = PlayerSaveText::PositionText(character->Transform().Position());
  save.LevelName = LevelName();
  if (const CharacterLiving* living = character->Get<CharacterLiving>()) {
    save.Food = living->Hungry.Get();
    save.Water = living->Water.Get();
  }
  save.Health = character->HP.Get();
  return PlayerSaveText::ToText(save);
}

bool PlayerSave::Store(const PlayerSaveData& playersave) {
  // The level in the key is the active one, not playersave.LevelName, so a record is filed under
  // the level being played when it is written.
  const std::string suffix =
      PlayerSaveText::KeySuffix(playersave.UID, LevelName(), playersave.CharacterKey, playersave.PlayerName);
  // The whole record is collected first and handed over in a single Write.
  platform::PreferenceBatch batch;
  PlayerSaveText::AddRecord(batch, playersave, suffix);
  try {
    Object().OwnerWorld().Prefs().Write(batch);
    return true;
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not save ") + suffix + ": " + error.what());
    return false;
  }
}

void PlayerSave::WriteData(const PlayerSaveData& playersave) { Store(playersave); }

// A failed read gives an empty record, which callers treat the same as a key with nothing saved.
PlayerSaveData PlayerSave::ReadData(const std::string& hasKey) const {
  try {
    return PlayerSaveText::ReadRecord(Object().OwnerWorld().Prefs(), hasKey);
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not read the save ") + hasKey + ": " + error.what());
    return {};
  }
}

void PlayerSave::SaveToLocal(const std::string& dataText) {
  // Text that does not parse is dropped, so it cannot overwrite an existing save with blanks.
  if (const std::optional<PlayerSaveData> save = PlayerSaveText::FromText(dataText)) WriteData(*save);
}

void PlayerSave::SaveToServer(const std::string& dataText) {
  if (const std::optional<PlayerSaveData> save = PlayerSaveText::FromText(dataText)) WriteData(*save);
}

std::string PlayerSave::GetDataFromLocal(const std::string& hasKey) const {
  return PlayerSaveText::ToText(ReadData(hasKey));
}

std::string PlayerSave::GetDataFromServer(const std::string& hasKey) const {
  return PlayerSaveText::ToText(ReadData(hasKey));
}

void PlayerSave::ReceiveDataAndApply(const std::string& datatext, CharacterSystem& character) {
  if (const std::optional<PlayerSaveData> save = PlayerSaveText::FromText(datatext))
    ApplyPlayerData(*save, character);
}

void PlayerSave::ApplyPlayerData(const PlayerSaveData& playersave, CharacterSystem& character) {
  // Nothing was ever stored under the key: the character is as fresh as it spawned, and applying
  // "fresh" late (a host's answer arrives frames after the spawn) would undo what it did since.
  if (!character.inventory || playersave.UID.empty()) return;
  // The host restores position and vitals; another peer only moves the character, and its vitals
  // are left to the host. The inventory is rebuilt on either side.
  if (character.IsServer()) {
    ApplyHeldState(playersave, character);
  } else if (const std::optional<platform::Vector3> position =
                 PlayerSaveText::ParsePosition(playersave.Position)) {
    // The host placed the character from the record it holds; the owner only follows at once.
    character.Transform().SetPosition(*position);
  }
  ApplyInventory(playersave, character);
}

void PlayerSave::ApplyPlayerData(const PlayerSaveData& playersave) {
  if (CharacterSystem* character = MainCharacter.Get()) ApplyPlayerData(playersave, *character);
}

void PlayerSave::ApplyHeldState(const PlayerSaveData& playersave, CharacterSystem& character) {
  // A position that does not parse leaves the character where it is, while the vitals below are
  // still applied.
  if (const std::optional<platform::Vector3> position = PlayerSaveText::ParsePosition(playersave.Position)) {
    character.Transform().SetPosition(*position);
    character.SpawnAt(*position);
  }
  CharacterLiving* living = character.Get<CharacterLiving>();
  // All three at zero mark a record without a life in it, and the character starts at its
  // maximums. Food 0, water 0 and health 40 is not fresh: HP becomes 40 and both needs stay at 0.
  const bool fresh = playersave.Food == 0 && playersave.Water == 0 && playersave.Health == 0;
  character.HP = fresh ? character.HPmax : playersave.Health;
  if (living) {
    living->Hungry = fresh ? living->HungryMax : playersave.Food;
    living->Water = fresh ? living->WaterMax : playersave.Water;
  }
}

// The items must be in the list before anything is equipped, because the equipment text and the
// held index both refer to them.
void PlayerSave::ApplyInventory(const PlayerSaveData& playersave, CharacterSystem& character) {
  CharacterInventory* inventory = character.inventory.Get();
  if (!inventory) return;
  inventory->SetupStarterItem();
  inventory->SetItemsFromText(playersave.ItemData);
  inventory->UpdateSticker(playersave.EquipData);
  // The owner's attach points wear what the text names: each item is equipped again, the one in
  // hand last, so a weapon that was holstered goes back to its holster as it did when it was put away.
  const int32_t count = static_cast<int32_t>(inventory->Items.size());
  // FPSItemIndex is a position in Items and comes from text, so it is checked against the list
  // before it is used as an index. A value out of range means that nothing is in hand.
  const bool holding = playersave.FPSItemIndex >= 0 && playersave.FPSItemIndex < count;
  std::vector<bool> used(inventory->Items.size(), false);
  // The held entry is reserved first so that an attach point naming the same kind of item does not
  // take it. With item indices 4, 4, 9, entry 1 in hand and points naming 4 and 9, the points take
  // entries 0 and 2, and entry 1 is equipped last.
  if (holding) used[static_cast<size_t>(playersave.FPSItemIndex)] = true;
  if (const auto worn = InventoryText::ReadEquipment(playersave.EquipData)) {
    for (size_t point = 1; point < worn->size(); ++point) {
      const std::optional<int32_t> index = (*worn)[point];
      if (!index || *index < 0) continue;
      for (size_t entry = 0; entry < inventory->Items.size(); ++entry) {
        // The match is by ItemIndex, not by place in the list, and the first unused entry wins.
        // Two points naming the same item therefore need two entries; a point that finds none
        // stays bare.
        if (used[entry] || inventory->Items[entry]->ItemIndex != *index) continue;
        used[entry] = true;
        inventory->EquipItemByCollector(inventory->Items[entry]);
        break;
      }
    }
  }
  if (holding)
    inventory->EquipItemByCollector(inventory->Items[static_cast<size_t>(playersave.FPSItemIndex)]);
}

void PlayerSave::SavePlayer(CharacterSystem& character) {
  const GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get();
  if (!game) return;
  // Comes before the inventory test, so the player is listed even when there is nothing to save
  // yet.
  PlayersRegister(game->UserID);
  if (!character.inventory) return;
  if (const std::optional<PlayerSaveData> save = PlayerSaveText::FromText(GetPlayerSaveToText(&character)))
    WriteData(*save);
}

void PlayerSave::LoadPlayer(CharacterSystem& character) {
  const GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get();
  if (!game) return;
  // Set whether or not a save is found; the ApplyPlayerData overload without a character works on
  // this one.
  MainCharacter = &character;
  ApplyPlayerData(ReadData(PlayerSaveText::KeySuffix(game->UserID, LevelName(), character.CharacterKey.Get(),
                                                     game->UserName)),
                  character);
}

// Nothing is erased: a record holding just the identity is written over the old one. Store builds
// the key from the active level, so saves in other levels stay. Because the UID is kept, a later
// load does not take the record for one that was never saved.
void PlayerSave::DeleteSave(const std::string& userID, const std::string& characterKey,
                            const std::string& userName) {
  if (userID.empty()) return;
  PlayersRegister(userID);
  PlayerSaveData blank;
  blank.UID = userID;
  blank.PlayerName = userName;
  blank.CharacterKey = characterKey;
  WriteData(blank);
}

void PlayerSave::DeleteSave() {
  if (const GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get())
    DeleteSave(game->UserID, game->CharacterKey, game->UserName);
}

// True only when the id was added now; false means either that it was listed already or that the
// store failed.
bool PlayerSave::PlayersRegister(const std::string& uid) {
  try {
    platform::PreferenceStore& prefs = Object().OwnerWorld().Prefs();
    const std::string players = prefs.GetString(kPlayersKey);
    size_t start = 0;
    while (start <= players.size()) {
      // With "A1,B2," the pieces are 0 to 2 and 3 to 5, compared whole, so "B" does not match
      // "B2". Without a further comma, find returns npos and min brings it back to the end of the
      // text, after which start passes the size and the loop stops.
      const size_t end = std::min(players.find(',', start), players.size());
      if (end > start && std::string_view(players).substr(start, end - start) == uid) return false;
      start = end + 1;
    }
    prefs.SetString(kPlayersKey, players + uid + ",");
    return true;
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not register a player: ") + error.what());
    return false;
  }
}

std::string PlayerSave::FormUniqueID(int64_t seconds, int64_t micros, uint32_t draw) {
  // Past 2^31 microseconds of running (35.8 minutes) the second part wraps round instead of
  // overflowing: it stays a non-negative int32 in the same form, and the first part, which has
  // moved on by then, keeps the ids apart.
  const auto second = static_cast<uint32_t>(((micros % kMicrosWrap) + kMicrosWrap) % kMicrosWrap);
  // Seconds 255, micros 2147483653 and draw 26 give "FF-5-1A": the middle value is 2^31 + 5 and
  // wraps to 5. Adding the wrap before the second remainder keeps a negative input from giving a
  // negative part.
  return Hex(static_cast<uint32_t>(seconds)) + "-" + Hex(second) + "-" + Hex(draw);
}

std::string PlayerSave::GetUniqueID() {
  // An id equal to the last one made here (same second, same microsecond) takes a new draw.
  std::string id;
  do {
    // The offset is 28800 seconds, so at Unix time 28900 the first part is 100, written as 64.
    const auto seconds = static_cast<int64_t>(std::time(nullptr)) - kIdEpochSeconds;
    const auto micros = static_cast<int64_t>(std::nearbyint(platform::Clock::RealTime() * 1000000.0f));
    const auto draw = static_cast<uint32_t>(Object().OwnerWorld().RandomSource().Range(0, 1000000000));
    id = FormUniqueID(seconds, micros, draw);
  } while (id == lastUniqueID_);
  lastUniqueID_ = id;
  return id;
}

// StoreFromPeer fills its record from the same HeldIdentity, so what the host writes for a
// character is what it finds here, as long as the level is the same.
std::string PlayerSave::HostKey(const CharacterSystem& character) const {
  const PlayerSaveData held = HeldIdentity(character);
  return PlayerSaveText::KeySuffix(held.UID, LevelName(), held.CharacterKey, held.PlayerName);
}

// Cleaning and cutting happen in this one place, because an identity cleaned differently on saving
// and loading would give two keys for one player.
PlayerSaveData PlayerSave::HeldIdentity(const CharacterSystem& character) {
  PlayerSaveData held;
  held.UID = PlayerSaveText::CleanField(character.UserID.Get(), PlayRules::kMaxUserIdBytes);
  held.PlayerName = PlayerSaveText::CleanField(character.UserName.Get(), PlayRules::kMaxNameBytes);
  held.CharacterKey =
      PlayerSaveText::CleanField(character.CharacterKey.Get(), PlayRules::kMaxCharacterKeyBytes);
  return held;
}

bool PlayerSave::StoreFromPeer(CharacterSystem& character, const std::string& dataText) {
  // A dead character's record was blanked and stays so until it lives again.
  if (!character.IsAlive) return false;
  std::optional<PlayerSaveData> save = PlayerSaveText::FromPeerText(dataText);
  const PlayerSaveData held = HeldIdentity(character);
  // Without a user id there is no key that belongs to this player, so nothing is written.
  if (!save || held.UID.empty()) return false;
  // Only the inventory and the held item are the owner's to say; the rest the host holds.
  save->UID = held.UID;
  save->PlayerName = held.PlayerName;
  save->CharacterKey = held.CharacterKey;
  // The host takes the synchronised position, whereas the owner's own save reads the Transform.
  save->Position = PlayerSaveText::PositionText(character.positionSync.Get());
  save->LevelName = LevelName();
  save->Health = character.HP.Get();
  // Zeroed first so that the peer's numbers do not survive for a character without
  // CharacterLiving.
  save->Food = 0;
  save->Water = 0;
  if (const CharacterLiving* living = character.Get<CharacterLiving>()) {
    save->Food = living->Hungry.Get();
    save->Water = living->Water.Get();
  }
  return Store(*save);
}

// Restores position and vitals on the host at once and returns the text for the owner, who
// rebuilds the inventory from it. With nothing saved, the text is that of an empty record, which
// ApplyPlayerData ignores.
std::string PlayerSave::LoadForPeer(CharacterSystem& character) {
  const PlayerSaveData save = ReadData(HostKey(character));
  if (!save.UID.empty()) ApplyHeldState(save, character);
  return PlayerSaveText::ToText(save);
}

void PlayerSave::RefreshHeldRecords() {
  for (CharacterSystem* character : Object().OwnerWorld().FindAll<CharacterSystem>()) {
    // Dead characters are passed over because writing their state would undo the blanked record.
    if (!character->IsHost() || character->UserID.Get().empty() || !character->IsAlive) continue;
    const std::string key = HostKey(*character);
    PlayerSaveData save = ReadData(key);
    if (save.UID.empty()) continue;  // nothing saved yet: there is no inventory to keep
    // The save is read, changed and written back, so the inventory and held item stay as they were
    // last stored while the host's own values are brought up to date.
    save.Position = PlayerSaveText::PositionText(character->positionSync.Get());
    save.Health = character->HP.Get();
    if (const CharacterLiving* living = character->Get<CharacterLiving>()) {
      save.Food = living->Hungry.Get();
      save.Water = living->Water.Get();
    }
    Store(save);
  }
}

bool PlayerSave::Proves(platform::net::ConnectionId connection, const std::string& userID) const {
  return proof_.Proves(connection, userID);
}

}  // namespace quellan
