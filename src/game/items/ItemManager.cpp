/*
 * Builds the item catalogue from ItemsList and serves lookups, spawn registration and object
 * placing from it. OnCreate fills entries_ first and then registers templates by walking those
 * entries, so the two steps cannot be swapped. One index means the same item in ItemsList,
 * entries_ and ItemEquipments, and the generated id carries it too. Searches by id or name yield
 * an index that GetItem turns into a record. Placing goes from id to record, to view template, to
 * placed template, and finally to a network spawn.
 */
#include "game/items/ItemManager.h"

#include "game/core/Quellan.h"
#include "game/items/ItemData.h"
#include "game/net/GameNetwork.h"
#include "game/world/ObjectPlacing.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ItemManager)

namespace {

// The first placing (or throwing) part's template: a view root may carry several parts.
platform::TemplateRef PlacedTemplate(const platform::SceneObject& view) {
  for (const ItemManager::ViewLink* link : view.GetAll<ItemManager::ViewLink>())
    if (!link->PlacedObject().Empty()) return link->PlacedObject();
  return {};
}

// Parts with an empty thrown template are passed over, so another part ahead of the throwing one
// does not hide it.
platform::TemplateRef ThrownTemplate(const platform::SceneObject& view) {
  for (const ItemManager::ViewLink* link : view.GetAll<ItemManager::ViewLink>())
    if (!link->ThrownObject().Empty()) return link->ThrownObject();
  return {};
}

}  // namespace

void ItemManager::Describe(platform::TypeInfo<ItemManager>& t) {
  t.Field("ItemsList", &ItemManager::ItemsList);
  t.Field("Suffix", &ItemManager::Suffix);
  t.Method("GetIndexByID", &ItemManager::GetIndexByID);
  t.Method("GetIndexByName", &ItemManager::GetIndexByName);
  t.Method("ItemCount", &ItemManager::ItemCount);
  // Other components look items up from their own creation hooks.
  t.CreatedEarly();
}

// CreateDatabase writes ids straight into what this returns, so it must stay the shared template
// and not become a copy. An empty reference gives null without a library search.
platform::SceneObject* ItemManager::Prototype(const platform::TemplateRef& ref) const {
  return ref.Empty() ? nullptr : Object().OwnerWorld().Content().Find(ref.Name());
}

void ItemManager::OnCreate() {
  CreateDatabase();
  // Registered here rather than at the first run: a joining client may receive a spawn in the frame
  // before its level's first runs.
  RegisterSpawnables();
}

void ItemManager::CreateDatabase() {
  // Both containers must start empty: entries are appended below, and entry i has to land at index
  // i.
  entries_.clear();
  ItemEquipments.clear();
  ItemEquipments.reserve(ItemsList.size());
  for (size_t i = 0; i < ItemsList.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    platform::SceneObject* prototype = Prototype(ItemsList[i]);
    ItemData* item = prototype ? prototype->Get<ItemData>() : nullptr;
    // Added even when null, to keep later indexes in place. If position 1 has no ItemData,
    // GetItem(1) gives null and position 2 still becomes "KV2" under the default Suffix.
    entries_.emplace_back(item);
    if (!item) {
      platform::Log::Warning(platform::Cat("Item ", index, " (", ItemsList[i].Name(), ") has no ItemData"));
      continue;
    }
    // Replaces whatever ItemID the template held; with the default Suffix, position 3 gets "KV3".
    const std::string id = platform::Cat(Suffix, index);
    item->ItemID = id;

    platform::SceneObject* view = Prototype(item->ItemFPS);
    if (!view) continue;
    // ViewLink is not a Component, so the view is asked twice: once for the Component that a Ref
    // can hold, once for the interface to call.
    if (platform::Component* part = view->GetImplementing<ViewLink>()) {
      view->Get<ViewLink>()->LinkItem(index, id);
      ItemEquipments[index] = part;
    }
    // A view with no placing part yields an empty template and so a null prototype, which ends the
    // work for this entry. Its record and view link are already set by then.
    platform::SceneObject* placed = Prototype(PlacedTemplate(*view));
    SpawnLink* spawner = placed ? placed->Get<SpawnLink>() : nullptr;
    if (!spawner) continue;
    spawner->LinkItem(id);
    // The spawner's product is a separate template, so it needs the id as well when it carries an
    // ObjectPlacing.
    if (platform::SceneObject* spawned = Prototype(spawner->SpawnedObject()))
      if (ObjectPlacing* placingPart = spawned->Get<ObjectPlacing>()) placingPart->ItemID = id;
  }
}

void ItemManager::RegisterSpawnables() {
  platform::World& world = Object().OwnerWorld();
  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  // Templates that are empty, not found or without a NetIdentity are passed over silently, so
  // callers need no checks of their own.
  auto registerNetworked = [&](const platform::TemplateRef& ref) {
    platform::SceneObject* prototype = Prototype(ref);
    if (prototype && prototype->Get<platform::net::NetIdentity>()) session.RegisterSpawnable(ref.Name());
  };
  for (size_t i = 0; i < entries_.size(); ++i) {
    ItemData* item = entries_[i].Get();
    if (!item) continue;
    session.RegisterSpawnable(ItemsList[i].Name());
    if (platform::SceneObject* view = Prototype(item->ItemFPS)) {
      registerNetworked(PlacedTemplate(*view));
      registerNetworked(ThrownTemplate(*view));
    }
  }
}

// The range check comes before the cast to size_t, so the -1 of a failed search ends as null here.
// GetItemDataByID and GetItemDataByName rely on this.
ItemData* ItemManager::GetItem(int32_t index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].Get();
}

// Slots without a record are skipped, so they never match. The scan is linear in the catalogue
// size.
int32_t ItemManager::GetIndexByID(const std::string& itemid) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (const ItemData* item = entries_[i].Get(); item && item->ItemID == itemid)
      return static_cast<int32_t>(i);
  return -1;
}

int32_t ItemManager::GetIndexByName(const std::string& itemname) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (const ItemData* item = entries_[i].Get(); item && item->ItemName == itemname)
      return static_cast<int32_t>(i);
  return -1;
}

ItemData* ItemManager::GetItemDataByID(const std::string& itemid) const {
  return GetItem(GetIndexByID(itemid));
}

ItemData* ItemManager::CloneItemDataByIndex(const std::string& itemID) const {
  return GetItemDataByID(itemID);
}

// Goes by ItemID alone, so the record of a world item leads back to the catalogue's own.
ItemData* ItemManager::CloneItemData(const ItemData* item) const {
  return item ? GetItemDataByID(item->ItemID) : nullptr;
}

// The index comes from searching for the ItemID, not from the record's ItemIndex field, which
// CreateDatabase does not write.
int32_t ItemManager::GetItemIndexByItemData(const ItemData* item) const {
  return item ? GetIndexByID(item->ItemID) : -1;
}

ItemData* ItemManager::GetItemDataByName(const std::string& itemname) const {
  return GetItem(GetIndexByName(itemname));
}

platform::Component* ItemManager::GetFPSitem(int32_t index) const {
  auto it = ItemEquipments.find(index);
  return it == ItemEquipments.end() ? nullptr : it->second.Get();
}

// Gives null when the id is unknown, the item has no view or placing part, or the server is not
// active. Both public placing methods depend on that null to stop early.
platform::SceneObject* ItemManager::SpawnPlacedObject(const std::string& itemid,
                                                      const platform::Vector3& position,
                                                      const platform::Quaternion& rotation) {
  const ItemData* item = GetItemDataByID(itemid);
  platform::SceneObject* view = item ? Prototype(item->ItemFPS) : nullptr;
  if (!view) return nullptr;
  const platform::TemplateRef placed = PlacedTemplate(*view);
  GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get();
  if (placed.Empty() || !network || !network->IsServerActive()) return nullptr;
  return network->RequestSpawnObject(placed, position, rotation);
}

void ItemManager::DirectPlacingObject(const std::string& itemid, const std::string& itemuid,
                                      const platform::Vector3& position,
                                      const platform::Quaternion& rotation) {
  platform::SceneObject* object = SpawnPlacedObject(itemid, position, rotation);
  // An object without ObjectPlacing stays spawned but is sent neither id.
  if (!object || !object->Get<ObjectPlacing>()) return;
  object->Send("SetItemID", itemid);
  object->Send("SetItemUID", itemuid);
}

void ItemManager::PlacingObject(const std::string& itemid, const platform::Vector3& position,
                                const platform::Vector3& normal) {
  // Spawned unrotated, then turned towards `normal`. The turn applies to whatever was spawned,
  // while the item id goes only to an object with ObjectPlacing.
  platform::SceneObject* object = SpawnPlacedObject(itemid, position, platform::Quaternion::Identity());
  if (!object) return;
  object->Transform().SetRotation(platform::Quaternion::LookRotation(normal));
  if (object->Get<ObjectPlacing>()) object->Send("SetItemID", itemid);
}

}  // namespace quellan
