#pragma once
// ItemManager: the item database, one per scene. The catalogue is ItemsList in its fixed order; when
// the manager is created it names each entry "KV" + index (the id every peer shares, so every peer
// must hold the same catalogue), stamps the entry's first-person view and placing templates with
// that id, and registers the templates the host may spawn. Lookups scan from index 0 and the first
// match wins; texts compare exactly. Nothing here copies a record: inventories keep the catalogue's.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class World;
template <class T>
class TypeInfo;
}  // namespace platform

namespace quellan {

class ItemData;

// The numbers every peer casts a firearm's shot with, read from its first-person view.
struct ShotNumbers {
  uint8_t bulletNum = 1;
  uint8_t spread = 20;  // thousandths of a unit per axis
  uint8_t damage = 10;
  float distance = 100;
  uint8_t maxPenetrate = 1;
};

class ItemManager : public platform::Component {
  QUELLAN_COMPONENT(ItemManager, platform::Component)
  static void Describe(platform::TypeInfo<ItemManager>& t);

  // What the database needs from a first-person view template's view part (the item views implement
  // it beside their Component base).
  class ViewLink {
   public:
    virtual ~ViewLink() = default;
    // Stores the view's catalogue index and item id.
    virtual void LinkItem(int32_t itemIndex, const std::string& itemId) = 0;
    // The placed-object template of a placing view; empty for other views.
    virtual platform::TemplateRef PlacedObject() const { return {}; }
    // The thrown-object template of a throwing view; empty for other views.
    virtual platform::TemplateRef ThrownObject() const { return {}; }
    // The local effect template of a using view (food, drink, medicine); empty for other views.
    virtual platform::TemplateRef EffectObject() const { return {}; }
    // What one shot of a firing view casts; none for other views.
    virtual std::optional<ShotNumbers> Shot() const { return std::nullopt; }
  };
  // The one-shot local spawner a placed-object template carries.
  class SpawnLink {
   public:
    virtual ~SpawnLink() = default;
    virtual void LinkItem(const std::string& itemId) = 0;
    // The object it creates.
    virtual platform::TemplateRef SpawnedObject() const = 0;
  };

  std::vector<platform::TemplateRef> ItemsList;
  std::string Suffix = "KV";
  // First-person view parts by catalogue index, filled at creation.
  std::unordered_map<int32_t, platform::Ref<platform::Component>> ItemEquipments;

  void OnCreate() override;

  int32_t ItemCount() const { return static_cast<int32_t>(entries_.size()); }
  ItemData* GetItem(int32_t index) const;
  int32_t GetIndexByID(const std::string& itemid) const;
  int32_t GetIndexByName(const std::string& itemname) const;
  ItemData* GetItemDataByID(const std::string& itemid) const;
  // Both return the shared catalogue record with the same ItemID, never a copy.
  ItemData* CloneItemDataByIndex(const std::string& itemID) const;
  ItemData* CloneItemData(const ItemData* item) const;
  int32_t GetItemIndexByItemData(const ItemData* item) const;
  ItemData* GetItemDataByName(const std::string& itemname) const;
  // The view part of the entry's first-person view template; null when it has none.
  platform::Component* GetFPSitem(int32_t index) const;

  // Host: spawns the item's placed object and hands it the item id and unique id (saved objects
  // coming back).
  void DirectPlacingObject(const std::string& itemid, const std::string& itemuid,
                           const platform::Vector3& position, const platform::Quaternion& rotation);
  // Host: the same, facing along `normal`, with the item id only.
  void PlacingObject(const std::string& itemid, const platform::Vector3& position,
                     const platform::Vector3& normal);

 private:
  void CreateDatabase();
  void RegisterSpawnables();
  platform::SceneObject* SpawnPlacedObject(const std::string& itemid, const platform::Vector3& position,
                                           const platform::Quaternion& rotation);
  platform::SceneObject* Prototype(const platform::TemplateRef& ref) const;

  std::vector<platform::Ref<ItemData>> entries_;  // catalogue records by index; empty: missing
};

}  // namespace quellan
