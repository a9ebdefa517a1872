/*
 * Keeps three copies of a box's contents in step: the live inventory, the DataText sent to clients
 * and the text in the preferences. On the host, changes run from the inventory to DataText and on
 * to the store; on a client, OnStockChanged runs the other way and refills the inventory from
 * DataText. Separately, it tracks who is using the box: hostUsers_ for the host's links and
 * characterTemp for the view open on this machine, each ended by its own distance test in OnFrame.
 * OnFrame publishes nothing until stockLoaded is set.
 */
#include "game/items/ItemStocker.h"

#include <exception>

#include "game/characters/CharacterSystem.h"
#include "game/core/PlayRules.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemInfoDisplay.h"
#include "game/items/SpawnPlacement.h"
#include "game/ui/PlayerHUDCanvas.h"
#include "game/world/ObjectPlacing.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceBatch.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(ItemStocker)

void ItemStocker::Describe(platform::net::NetTypeInfo<ItemStocker>& t) {
  using C = ItemStocker;
  t.Field("StockID", &C::StockID);
  t.Field("inventory", &C::inventory);
  t.Field("updateTemp", &C::updateTemp);
  t.Field("stockLoaded", &C::stockLoaded);
  t.Field("placing", &C::placing);
  t.Field("DistanceLimit", &C::DistanceLimit);
  t.Field("Offset", &C::Offset);
  t.Field("ActiveText", &C::ActiveText);
  t.Field("characterTemp", &C::characterTemp);
  t.Field("AddStarterItem", &C::AddStarterItem);
  t.Field("DestroyIfEmpty", &C::DestroyIfEmpty);
  t.Field("DestroyDelay", &C::DestroyDelay);
  t.Synced("DataText", &C::DataText, /*bit*/ 0, &C::OnStockChanged);
  t.Handler("Pickup", &C::Pickup);
  t.Handler("GetInfo", &C::GetInfo);
  t.Method("OpenStock", &C::OpenStock);
  t.Method("GetUpdateStock", &C::GetUpdateStock);
  t.Method("UpdateStock", &C::UpdateStock);
  t.Method("SaveStock", &C::SaveStock);
  t.Method("LoadStock", &C::LoadStock);
  t.Method("OnExit", &C::OnExit);
  t.Method("GetInfo", &C::GetInfo);
}

void ItemStocker::OnFirstRun() {
  // Both lookups come first because Stored reads them, and StockID must be settled before
  // LoadStock uses it as the key.
  inventory = Get<CharacterInventory>();
  placing = Get<ObjectPlacing>();
  // A placed box without its unique id would share a key with every other such box: not stored.
  if (Stored())
    StockID = placing->ItemUID.Get();
  else
    stockLoaded = true;
  if (SpawnPlacement::Hosting(Object().OwnerWorld())) LoadStock();
  if (CharacterInventory* bag = inventory.Get(); bag && AddStarterItem) bag->SetupStarterItem();
}

bool ItemStocker::Stored() const {
  const ObjectPlacing* placed = placing.Get();
  return inventory && placed && !placed->ItemUID.Get().empty();
}

void ItemStocker::OnFrame() {
  platform::World& world = Object().OwnerWorld();
  CharacterInventory* bag = inventory.Get();
  const bool hosting = SpawnPlacement::Hosting(world);
  // Comparing counters merges a frame's changes: if UpdateCount goes from 4 to 7 between two
  // frames, there is one publish and one write. UpdateStock is called here as well as in SaveStock
  // because SaveStock returns early for a box that is not stored, whose clients still need the
  // text.
  if (bag && hosting && stockLoaded && bag->UpdateCount.Get() != updateTemp) {
    UpdateStock();
    SaveStock();
    updateTemp = bag->UpdateCount.Get();
  }
  if (hosting) KeepHostLinkInReach();
  if (const CharacterSystem* user = characterTemp.Get();
      user && platform::Vector3::Distance(Transform().Position(), user->Transform().Position() + Offset) >
                  DistanceLimit)
    OnExit();
  // Destroyed on the host, which removes the box from every peer.
  if (DestroyIfEmpty && bag && bag->Items.empty() && hosting && !removing_) {
    // The box lives on for DestroyDelay seconds after this, and the flag keeps later frames from
    // asking for its removal again.
    removing_ = true;
    world.Destroy(Object(), DestroyDelay);
  }
}

void ItemStocker::KeepHostLinkInReach() {
  std::erase_if(hostUsers_, [&](const platform::Ref<CharacterSystem>& each) {
    const CharacterSystem* user = each.Get();
    if (!user) return true;
    // With DistanceLimit 2, the user's view closes past 2 units, while the host's link lasts until
    // 2 plus the margin plus the distance covered at top horizontal speed in the burst time.
    const float reach = DistanceLimit + PlayRules::kStockLinkMargin +
                        user->TopSpeeds().horizontal * PlayRules::kPositionBurstSeconds;
    if (platform::Vector3::Distance(Transform().Position(), user->Transform().Position() + Offset) <= reach)
      return false;
    CharacterInventory* bag = inventory.Get();
    CharacterInventory* theirs = user->inventory.Get();
    // Each side is cleared only while it still points at the other: if a second user has since
    // become the box's PeerTrade, the first one walking off leaves that link alone.
    if (theirs && theirs->PeerTrade.Get() == bag) theirs->PeerTrade.Reset();
    if (bag && bag->PeerTrade.Get() == theirs) bag->PeerTrade.Reset();
    return true;
  });
}

void ItemStocker::Pickup(CharacterSystem& character) {
  if (!SpawnPlacement::Hosting(Object().OwnerWorld()) || Object().IsDestroying()) return;
  character.Object().Send("PickupStockCallback", static_cast<ItemStocker&>(*this));
  // A repeated use sends the callback again but adds no second entry.
  for (const platform::Ref<CharacterSystem>& each : hostUsers_)
    if (each.Get() == &character) return;
  hostUsers_.emplace_back(&character);
}

void ItemStocker::PickUpStock(CharacterSystem& character) {
  if (character.IsMine) {
    if (CharacterInventory* theirs = character.inventory.Get()) theirs->PeerTrade = inventory.Get();
    // The inventory is refilled before the HUD opens, so the view starts from the latest DataText.
    GetUpdateStock();
    if (PlayerHUDCanvas* hud = Object().OwnerWorld().FindFirst<PlayerHUDCanvas>())
      hud->OpenSecondInventory(inventory.Get(), "Stock");
  }
  characterTemp = &character;
}

void ItemStocker::OpenStock() { GetUpdateStock(); }

void ItemStocker::GetUpdateStock() {
  if (CharacterInventory* bag = inventory.Get()) bag->SetItemsFromText(DataText.Get());
}

void ItemStocker::UpdateStock() {
  if (const CharacterInventory* bag = inventory.Get()) DataText = bag->GetItemDataText();
}

void ItemStocker::SaveStock() {
  if (!Stored()) return;
  UpdateStock();
  platform::PreferenceBatch batch;
  batch.SetString(StockID, DataText.Get());
  try {
    Object().OwnerWorld().Prefs().Write(batch);
  } catch (const std::exception& error) {
    platform::Log::Error("Could not save the box " + StockID + ": " + error.what());
  }
}

void ItemStocker::LoadStock() {
  if (!Stored()) return;
  try {
    platform::PreferenceStore& prefs = Object().OwnerWorld().Prefs();
    if (!prefs.HasKey(StockID)) {
      stockLoaded = true;
      SaveStock();
      return;
    }
    inventory->SetItemsFromText(prefs.GetString(StockID));
    stockLoaded = true;
  } catch (const std::exception& error) {
    // Not marked loaded: publishing now would store the empty box over what could not be read.
    platform::Log::Error("Could not load the box " + StockID + ": " + error.what());
  }
}

void ItemStocker::OnStockChanged(const std::string& datatext) {
  // GetUpdateStock reads DataText, not the argument, so the new text has to be stored first.
  DataText = datatext;
  // The host's copy is the source of the text.
  if (!SpawnPlacement::Hosting(Object().OwnerWorld())) GetUpdateStock();
}

void ItemStocker::OnExit() {
  if (PlayerHUDCanvas* hud = Object().OwnerWorld().FindFirst<PlayerHUDCanvas>()) hud->CloseSecondInventory();
  if (CharacterSystem* user = characterTemp.Get())
    if (CharacterInventory* theirs = user->inventory.Get()) theirs->PeerTrade.Reset();
  // Clearing the user stops OnFrame's distance test, which would otherwise call OnExit again every
  // frame while the user stays away.
  characterTemp.Reset();
}

void ItemStocker::GetInfo() {
  if (ItemInfoDisplay* display = ItemInfoDisplay::Find(Object().OwnerWorld()))
    display->ShowInfo(ActiveText, Transform().Position());
}

}  // namespace quellan
