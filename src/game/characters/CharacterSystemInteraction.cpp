// CharacterSystem's looking and using, what a use hands over, the chat relay's arrival and the
// character's record. The host acts on what a remote owner asks only within PlayRules: a use ray
// starts near where the host holds the character, a named object lies within use range, a record
// is the sender's own (its proven user id, keyed from what the host holds).
#include <cmath>

#include "game/characters/CharacterSystem.h"
#include "game/chat/ChatLog.h"
#include "game/combat/HitFinder.h"
#include "game/core/GameManager.h"
#include "game/core/NetworkSyncObject.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/items/ItemStocker.h"
#include "game/persistence/PlayerSave.h"
#include "game/persistence/PlayerSaveText.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

namespace {

// A NaN or infinite part, or a direction of zero length, makes no ray. The check has to come
// before any distance test: a NaN distance compares false with a limit and would count as within
// reach.
bool IsRay(const platform::Vector3& origin, const platform::Vector3& direction) {
  return origin.IsFinite() && direction.IsFinite() && !direction.IsZero();
}

}  // namespace

// Without a network identity the answer is kNoConnection, which Targeted takes as nobody to call.
platform::net::ConnectionId CharacterSystem::OwnerConnection() const {
  const platform::net::NetIdentity* identity = Identity();
  return identity ? identity->OwnerConnection() : platform::net::kNoConnection;
}

// Requests that don't come from a remote client pass at once and leave the cadence gate untouched.
// For the others the first fault found decides, so a dead sender uses up no turn of uses_, while a
// request that is out of reach does. The reach is widened by the distance the character may have
// moved since its last update: with a reach of 2, a top speed of 6 and 0.5 seconds of burst, a
// point 4.5 away passes and one 5.5 away is refused.
bool CharacterSystem::UseAllowed(const char* message, const platform::Vector3& at, float reach) {
  if (!FromRemoteClient()) return true;
  std::string fault;
  if (!IsAlive)
    fault = "it is dead";
  else if (!uses_.Pass(platform::Clock::Now()))
    fault = "faster than its cadence";
  else if ((at - positionSync.Get()).Magnitude() >
           reach + TopSpeeds().horizontal * PlayRules::kPositionBurstSeconds)
    fault = platform::Cat(platform::Cat("(", at.x, ", ", at.y, ", ", at.z, ")"), " is out of its reach");
  if (fault.empty()) return true;
  Refuse(platform::Cat(message, " for ", Object().Name(), " from connection ", CommandSender(),
                       " refused: ", fault));
  return false;
}

// Purely local: no command is sent, and a missing hit finder or a bad ray does nothing.
void CharacterSystem::Checking(platform::Vector3 origin, platform::Vector3 direction) {
  if (HitFinder* finder = RayActive(); finder && IsRay(origin, direction))
    finder->CheckingRay(origin, direction);
}

// Only the owner gets past the first test on the network; off it, everyone does. The use then runs
// twice, as ActiveRay in the host's command and as ActiveLocalRay here. The command goes out even
// for a bad ray, because CmdInteractive tests the ray itself.
void CharacterSystem::Interactive(platform::Vector3 origin, platform::Vector3 direction) {
  if (OnNetwork() && !IsOwner()) return;
  Command(&CharacterSystem::CmdInteractive, origin, direction);
  if (HitFinder* finder = RayActive(); finder && IsRay(origin, direction))
    finder->ActiveLocalRay(origin, direction);
}

// The host finds the target by its net id, so an object without a spawned identity can't be named
// and is passed over.
void CharacterSystem::Interactive(platform::SceneObject& target) {
  if (const platform::net::NetIdentity* identity = target.Get<platform::net::NetIdentity>();
      identity && identity->IsSpawned())
    Command(&CharacterSystem::CmdDirectObjectInteractive, identity->GetNetId());
}

// The ray is tested before UseAllowed, so a malformed one is dropped without a log line and
// without using up a turn of the cadence.
void CharacterSystem::CmdInteractive(platform::Vector3 origin, platform::Vector3 direction) {
  HitFinder* finder = RayActive();
  if (!finder || !IsRay(origin, direction)) return;
  if (!UseAllowed("CmdInteractive", origin, PlayRules::kUseOriginReach)) return;
  finder->ActiveRay(origin, direction);
}

// The object may be gone by the time the command arrives, so an unknown id or one being destroyed
// is dropped quietly. Reach is measured to the target's position on the host; the client sends
// only the id.
void CharacterSystem::CmdDirectObjectInteractive(platform::net::NetId objectid) {
  platform::SceneObject* target =
      platform::net::NetworkSession::Of(Object().OwnerWorld()).ObjectFor(objectid);
  if (!target || target->IsDestroying()) return;
  if (!UseAllowed("CmdDirectObjectInteractive", target->Transform().Position(), PlayRules::kUseRange)) return;
  target->Send("Pickup", static_cast<CharacterSystem&>(*this));
}

// Only the id, tag and quantity travel; TargetReciveItem looks up the definition in the owner's
// own catalogue.
void CharacterSystem::PickupItemCallback(ItemData& item) {
  Targeted(&CharacterSystem::TargetReciveItem, item.ItemID, item.NumTag.Get(), item.Quantity.Get());
}

void CharacterSystem::PickupItemBackpackCallback(ItemBackpack& item) {
  Targeted(&CharacterSystem::TargetReciveItemBackpack, item.SyncItemdata);
}

// The link is set both ways, so either inventory can find the other. The owner is called even when
// one of the two is missing here. Off the network that call runs at once and sets the same pair
// again.
void CharacterSystem::PickupStockCallback(ItemStocker& stocker) {
  if (CharacterInventory* bag = inventory.Get(); bag && stocker.inventory) {
    bag->PeerTrade = stocker.inventory.Get();
    stocker.inventory->PeerTrade = bag;
  }
  Targeted(&CharacterSystem::TargetReciveStock, stocker.GetNetId());
}

// An unknown id, a missing inventory or a failed AddItemTest ends it before anything is added or
// played, and the host gets no answer.
void CharacterSystem::TargetReciveItem(const std::string& itemid, int32_t numtag, int32_t num) {
  const ItemManager* items = Quellan::Of(Object().OwnerWorld()).itemManager.Get();
  CharacterInventory* bag = inventory.Get();
  ItemData* definition = items ? items->GetItemDataByID(itemid) : nullptr;
  if (!bag || !definition || !bag->AddItemTest(definition, num)) return;
  bag->AddItemByItemData(definition, num, numtag, -1);
  if (platform::SoundSource* source = Audiosource.Get(); source && !definition->SoundPickup.Empty())
    source->PlayOneShot(definition->SoundPickup);
}

void CharacterSystem::TargetReciveItemBackpack(const std::string& itemdata) {
  if (CharacterInventory* bag = inventory.Get(); bag && !itemdata.empty()) bag->AddItemFromText(itemdata);
}

// The id is resolved again in this peer's world, and nothing opens if the box isn't there.
// PeerTrade is set before PickUpStock, so the link already stands when the box opens.
void CharacterSystem::TargetReciveStock(platform::net::NetId objectid) {
  platform::SceneObject* box = platform::net::NetworkSession::Of(Object().OwnerWorld()).ObjectFor(objectid);
  ItemStocker* stocker = box && !box->IsDestroying() ? box->Get<ItemStocker>() : nullptr;
  CharacterInventory* contents = stocker ? stocker->inventory.Get() : nullptr;
  if (!contents) return;
  if (CharacterInventory* bag = inventory.Get()) {
    bag->PeerTrade = contents;
    contents->PeerTrade = bag;
  }
  stocker->PickUpStock(*this);
}

// The line break goes before the text, so the first message in an empty log also starts with one.
void CharacterSystem::RpcGotMessage(const std::string& text) {
  NetworkSyncObject* session = Quellan::Of(Object().OwnerWorld()).NetworkObject();
  if (ChatLog* log = session ? session->Get<ChatLog>() : nullptr) log->Log += "\n" + text;
}

void CharacterSystem::SaveCharacterData(bool saveToHost) {
  PlayerSave* save = Quellan::Of(Object().OwnerWorld()).playerSave.Get();
  if (!save) return;
  const std::string text = save->GetPlayerSaveToText(this);
  if (saveToHost)
    Command(&CharacterSystem::CmdSaveCharacterData, text);
  else
    save->SaveToLocal(text);
}

// The flag picks the source, as in SaveCharacterData. A local record is applied before this
// returns; one from the host arrives later through TargetGetData.
void CharacterSystem::LoadCharacterData(bool saveToHost) {
  if (OnNetwork() && !IsOwner()) return;
  PlayerSave* save = Quellan::Of(Object().OwnerWorld()).playerSave.Get();
  if (!save) return;
  const std::string key =
      PlayerSaveText::KeySuffix(UserID.Get(), save->LevelName(), CharacterKey.Get(), UserName.Get());
  if (saveToHost)
    Command(&CharacterSystem::CmdGetSaveData, key);
  else
    save->ReceiveDataAndApply(save->GetDataFromLocal(key), *this);
}

// Does nothing on a client. The record is found by the identity the host holds for the character.
void CharacterSystem::RemoveCharacterData() {
  PlayerSave* save = Quellan::Of(Object().OwnerWorld()).playerSave.Get();
  if (!save || !IsServer()) return;
  const PlayerSaveData held = PlayerSave::HeldIdentity(*this);
  save->DeleteSave(held.UID, held.CharacterKey, held.PlayerName);
}

// Runs the base handling first, then drops the record, so a later load can't bring the dead
// character's saved state back.
void CharacterSystem::OnThisThingDead() {
  DamageManager::OnThisThingDead();
  RemoveCharacterData();
}

// True also guarantees that playerSave is set, which both callers rely on when they use it
// unchecked. An empty user id is refused without a log line, even for the host's own character.
bool CharacterSystem::RecordAllowed(const char* message) {
  PlayerSave* save = Quellan::Of(Object().OwnerWorld()).playerSave.Get();
  if (!save || UserID.Get().empty()) return false;
  if (!FromRemoteClient() || save->Proves(CommandSender(), UserID.Get())) return true;
  Refuse(platform::Cat(message, " for ", Object().Name(), " from connection ", CommandSender(),
                       " refused: the connection has not proved user id ", UserID.Get()));
  return false;
}

void CharacterSystem::CmdSaveCharacterData(const std::string& savedata) {
  // The text's identity is the client's claim: the host keys the record from its own.
  if (!RecordAllowed("CmdSaveCharacterData")) return;
  if (!Quellan::Of(Object().OwnerWorld()).playerSave->StoreFromPeer(*this, savedata))
    Refuse(platform::Cat("CmdSaveCharacterData for ", Object().Name(), " refused: not one whole save"));
}

void CharacterSystem::CmdGetSaveData(const std::string&) {
  // The key asked for is ignored: a client reads only the record of its own character.
  if (!RecordAllowed("CmdGetSaveData")) return;
  // Once per character: a record applied again would restore the health it held.
  if (recordLoaded_ && FromRemoteClient()) {
    Refuse(platform::Cat("CmdGetSaveData for ", Object().Name(), " from connection ", CommandSender(),
                         " refused: its record was loaded already"));
    return;
  }
  // Set before the load and whatever it finds, so an empty record counts as loaded too. A request
  // RecordAllowed turned down never gets here, so the client can ask again once its id is proved.
  recordLoaded_ = true;
  const std::string data = Quellan::Of(Object().OwnerWorld()).playerSave->LoadForPeer(*this);
  Targeted(&CharacterSystem::TargetGetData, data);
}

// Ends in the same ReceiveDataAndApply as a local load.
void CharacterSystem::TargetGetData(const std::string& data) {
  if (PlayerSave* save = Quellan::Of(Object().OwnerWorld()).playerSave.Get())
    save->ReceiveDataAndApply(data, *this);
}

}  // namespace quellan
