#pragma once
// ItemStocker: a storage box. The host owns the contents (the CharacterInventory on the same
// object): it publishes every change within a frame as DataText and, for a box a player placed
// (ObjectPlacing with a unique id), stores the text in the host's preferences under that id.
//  bit 0: DataText (the inventory text; hook OnStockChanged, which refreshes a client's copy).
// Using the box ("Pickup", host) links the user's and the box's inventories as each other's
// PeerTrade through the character's "PickupStockCallback"; on the user's machine PickUpStock opens
// the HUD's trade view, which closes when the user walks beyond DistanceLimit. The host drops its
// links once the user is clearly out of reach, so exchange commands cannot reach a box from afar.
// Designer-set: StockID, DistanceLimit, Offset, ActiveText, AddStarterItem, DestroyIfEmpty,
// DestroyDelay. Runtime: inventory, placing (found when it first runs), updateTemp, stockLoaded,
// characterTemp (the character with the box open on this machine).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"
#include "platform/scene/Ref.h"

namespace quellan {

class CharacterInventory;
class CharacterSystem;
class ObjectPlacing;

class ItemStocker : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ItemStocker, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ItemStocker>& t);

  std::string StockID = "mybox";
  platform::Ref<CharacterInventory> inventory;
  int32_t updateTemp = 0;
  bool stockLoaded = false;
  platform::Ref<ObjectPlacing> placing;
  float DistanceLimit = 2;
  platform::Vector3 Offset;
  std::string ActiveText = "Interactive";
  platform::Ref<CharacterSystem> characterTemp;
  platform::net::Synced<std::string> DataText;
  bool AddStarterItem = false;
  bool DestroyIfEmpty = false;
  float DestroyDelay = 1;

  void OnFirstRun() override;
  void OnFrame() override;

  // The "Pickup" handler (host).
  void Pickup(CharacterSystem& character);
  // On the machine of the character's owner: opens (or, when open, closes) the trade view.
  void PickUpStock(CharacterSystem& character);
  void OpenStock();
  // This machine's copy of the contents = DataText.
  void GetUpdateStock();
  // Host: DataText = the contents.
  void UpdateStock();
  // Host, placed boxes: publish, then store DataText under StockID.
  void SaveStock();
  // Host, placed boxes: the stored contents, or store the current ones when there are none.
  void LoadStock();
  void OnStockChanged(const std::string& datatext);
  // Closes the trade view and unlinks the user's inventory on this machine.
  void OnExit();
  // The "GetInfo" look-at handler: ActiveText at the box.
  void GetInfo();

 private:
  bool Stored() const;
  void KeepHostLinkInReach();

  std::vector<platform::Ref<CharacterSystem>> hostUsers_;  // host: whose inventories it linked to the box
  bool removing_ = false;
};

}  // namespace quellan
