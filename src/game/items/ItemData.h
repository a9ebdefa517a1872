#pragma once
// ItemData: one item kind's record (the catalogue prototype) and, on a world item, the units it
// stands for. Base of ItemBackpack and LinkActive.
//  bits 0-1: Quantity, NumTag (no hooks; the host's values).
//  Designer-set: the description, price, stacking and randomising rules, view templates and sound.
#include <cstdint>
#include <string>

#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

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
};

}  // namespace quellan
