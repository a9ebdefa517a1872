#pragma once
// ItemData: one item kind's record (the catalogue prototype) and, on a world item, the units it
// stands for. Base of ItemBackpack and LinkActive.
//  bits 0-1: Quantity, NumTag (no hooks; the host's values).
//  Designer-set: the description, price, stacking and randomising rules, view templates and sound.
// World item objects carry the tag "Item" (the nearby-item scan finds them by it).
#include <cstdint>
#include <string>

#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class CharacterSystem;

class ItemData : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ItemData, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ItemData>& t);

  platform::PictureAsset ImageSprite;
  std::string ItemName;
  std::string Description;
  int32_t Price = 0;
  bool Stack = true;
  bool UniqueItem = false;
  bool HideOnUse = true;
  int32_t RandomMin = 1;
  int32_t RandomMax = 1;  // exclusive
  bool RandomEnabled = false;
  platform::TemplateRef ItemFPS;
  platform::TemplateRef ItemEquip;
  platform::net::Synced<int32_t> Quantity = 1;
  platform::net::Synced<int32_t> NumTag = -1;  // -1: none
  platform::SoundAsset SoundPickup;
  std::string ItemID;  // "KV" + catalogue index, assigned by the item database
  int32_t ItemIndex = 0;
  bool SavePreviousUse = true;

  // With RandomEnabled, a world item draws its Quantity in [RandomMin, RandomMax) on the host (or off
  // the network), unless SetupDrop gave it its units.
  void OnFirstRun() override;

  // Host, on a fresh copy before it is spawned.
  void SetupDrop(int32_t numtag, int32_t num);
  // The "Pickup" handler (host): hands this item to the character's "PickupItemCallback" handler
  // (which sends it to the owner's inventory), then removes it whether or not the units fit.
  virtual void Pickup(CharacterSystem& character);
  // Destroys the world item; on the host that removes it from every peer.
  void RemoveItem();
  // The "GetInfo" look-at handler: shows the pickup prompt through the HUD's info display.
  virtual void GetInfo();
  std::string InfoText() const;

 private:
  bool setUpForDrop_ = false;
};

}  // namespace quellan
