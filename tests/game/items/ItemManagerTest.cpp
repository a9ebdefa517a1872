// The item database: ids from catalogue order, exact lookups, the links it writes into view and
// placing templates, the templates it makes spawnable, and host placement of saved objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Quellan.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "game/world/ObjectPlacing.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Text.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"
#include "support/TestWorld.h"

namespace items_testing {

// A first-person view part as the item views will be: it keeps what the database stamps on it.
class ItemsTestView : public platform::Component, public quellan::ItemManager::ViewLink {
  QUELLAN_COMPONENT(ItemsTestView, platform::Component)
  static void Describe(platform::TypeInfo<ItemsTestView>& t) {
    // These names are keys in the JSON of WriteLinkedCatalogue. Renaming one here without the
    // other leaves the reference unset and breaks the chain from item to placed object.
    t.Field("Placed", &ItemsTestView::Placed);
    t.Field("Thrown", &ItemsTestView::Thrown);
  }
  platform::TemplateRef Placed, Thrown;
  // Zero is also the torch's real index, so for that view it is the ItemID, empty until linked,
  // that proves the link was written.
  int32_t ItemIndex = 0;
  std::string ItemID;
  void LinkItem(int32_t itemIndex, const std::string& itemId) override {
    ItemIndex = itemIndex;
    ItemID = itemId;
  }
  platform::TemplateRef PlacedObject() const override { return Placed; }
  platform::TemplateRef ThrownObject() const override { return Thrown; }
};

// Plays the spawner on a placed object. It names a further template, which lets the database carry
// the item id one step beyond the placed object itself.
class ItemsTestSpawn : public platform::Component, public quellan::ItemManager::SpawnLink {
  QUELLAN_COMPONENT(ItemsTestSpawn, platform::Component)
  static void Describe(platform::TypeInfo<ItemsTestSpawn>& t) { t.Field("Item", &ItemsTestSpawn::Item); }
  platform::TemplateRef Item;
  std::string ItemID;
  // Unlike a view, a spawner is given only the id and no index.
  void LinkItem(const std::string& itemId) override { ItemID = itemId; }
  platform::TemplateRef SpawnedObject() const override { return Item; }
};

// Records the placed-object messages in the order they arrive.
class ItemsPlacingProbe : public platform::Component {
  QUELLAN_COMPONENT(ItemsPlacingProbe, platform::Component)
  static void Describe(platform::TypeInfo<ItemsPlacingProbe>& t) {
    // Handlers are found by message name, so these strings must match what the database sends when
    // it places an object.
    t.Handler("SetItemID", &ItemsPlacingProbe::SetItemID);
    t.Handler("SetItemUID", &ItemsPlacingProbe::SetItemUID);
  }
  // One list for both messages, because separate ones would lose their relative order.
  std::vector<std::string> calls;
  void SetItemID(const std::string& id) { calls.push_back("SetItemID " + id); }
  void SetItemUID(const std::string& uid) { calls.push_back("SetItemUID " + uid); }
};

QUELLAN_REGISTER(ItemsTestView)
QUELLAN_REGISTER(ItemsTestSpawn)
QUELLAN_REGISTER(ItemsPlacingProbe)

}  // namespace items_testing

namespace {

using items_testing::ItemsPlacingProbe;
using items_testing::ItemsTestSpawn;
using items_testing::ItemsTestView;
using quellan::ItemData;
using quellan::ItemManager;

// Position decides the id: Ammo at index 3 is KV3. Inserting or moving an entry shifts the ids
// behind it, and with them the ids written out in the tests.
const char* const kCatalogue[] = {"Pistol",      "Rifle",    "Shotgun",    "Ammo",        "Axe",
                                  "Grenade",     "Food",     "Water",      "Medical Kit", "Wood",
                                  "Storage Box", "Campfire", "Armor Vest", "Backpack"};

// Creating the manager is enough to build the database; the callers do not run a frame before they
// use it.
ItemManager& PlaceManager(platform::World& world, const char* templateName = "managers/item_manager") {
  platform::SceneObject* object =
      world.Instantiate(templateName, platform::Vector3::Zero(), platform::Quaternion::Identity());
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns a reference.
  EXPECT_NE(object, nullptr) << templateName;
  return *object->Get<ItemManager>();
}

// A small catalogue: a placeable torch, a throwable bomb, two stones of one name, a crate whose placed
// object has no ObjectPlacing.
void WriteLinkedCatalogue(const testing_support::TempDirectory& content) {
  // The torch has the longest chain: items/torch names views/torch as its ItemFPS, the view names
  // placed/torch_stand, and the spawner on the stand names placed/torch_lit. The creation test
  // expects the id KV0 at each of these stops.
  content.Write("templates/items/torch.json",
                R"({"name": "Torch", "components": [{"type": "NetIdentity"},
                    {"type": "ItemData", "ItemName": "Torch", "ItemFPS": "views/torch"}]})");
  content.Write(
      "templates/views/torch.json",
      R"({"name": "TorchView", "components": [{"type": "ItemsTestView", "Placed": "placed/torch_stand"}]})");
  content.Write("templates/placed/torch_stand.json",
                R"({"name": "TorchStand", "components": [{"type": "NetIdentity"},
                    {"type": "ItemsTestSpawn", "Item": "placed/torch_lit"}, {"type": "ObjectPlacing"},
                    {"type": "ItemsPlacingProbe"}]})");
  content.Write(
      "templates/placed/torch_lit.json",
      R"({"name": "TorchLit", "components": [{"type": "NetIdentity"}, {"type": "ObjectPlacing"}]})");
  // The bomb's view has a thrown object but no placed one, so thrown/bomb becomes spawnable while
  // placing KV1 does nothing.
  content.Write("templates/items/bomb.json",
                R"({"name": "Bomb", "components": [{"type": "NetIdentity"},
                    {"type": "ItemData", "ItemName": "Bomb", "ItemFPS": "views/bomb"}]})");
  content.Write(
      "templates/views/bomb.json",
      R"({"name": "BombView", "components": [{"type": "ItemsTestView", "Thrown": "thrown/bomb"}]})");
  content.Write("templates/thrown/bomb.json",
                R"({"name": "ThrownBomb", "components": [{"type": "NetIdentity"}]})");
  // A stone names no view, so the chain ends at the item itself.
  content.Write("templates/items/stone.json",
                R"({"name": "Stone", "components": [{"type": "ItemData", "ItemName": "Stone"}]})");
  // The object name differs but the ItemName is the same, which shows that lookups go by ItemName.
  content.Write("templates/items/stone_again.json",
                R"({"name": "Stone2", "components": [{"type": "ItemData", "ItemName": "Stone"}]})");
  content.Write("templates/items/crate.json",
                R"({"name": "Crate", "components": [{"type": "NetIdentity"},
                    {"type": "ItemData", "ItemName": "Crate", "ItemFPS": "views/crate"}]})");
  content.Write(
      "templates/views/crate.json",
      R"({"name": "CrateView", "components": [{"type": "ItemsTestView", "Placed": "placed/crate"}]})");
  // The probe is present although ObjectPlacing is not, so a test can see that no placing message
  // was sent.
  content.Write(
      "templates/placed/crate.json",
      R"({"name": "PlacedCrate", "components": [{"type": "NetIdentity"}, {"type": "ItemsPlacingProbe"}]})");
  // The list order gives the ids used below: torch KV0, bomb KV1, the stones KV2 and KV3, crate
  // KV4.
  content.Write("templates/managers/items.json",
                R"({"name": "Items", "components": [{"type": "ItemManager", "ItemsList":
                    ["items/torch", "items/bomb", "items/stone", "items/stone_again", "items/crate"]}]})");
}

// Looks at the template's prototype in the content library and not at a copy in the world, because
// that is where the database writes its links. An unknown template and a missing component both
// give null.
template <class T>
T* OnPrototype(platform::World& world, const char* templateName) {
  platform::SceneObject* prototype = world.Content().Find(templateName);
  return prototype ? prototype->Get<T>() : nullptr;
}

TEST(ItemManager, TheCatalogueKeepsItsOrderAndEveryEntryIsASpawnableWorldItem) {
  testing_support::TestWorld world(game_testing::GameContent());
  ItemManager& items = PlaceManager(world);
  // A longer list would make the loop read past the end of kCatalogue, so a wrong count has to
  // stop the test here.
  ASSERT_EQ(items.ItemCount(), static_cast<int32_t>(std::size(kCatalogue)));
  // No session is started in this test: the templates are registered as soon as the manager is
  // created.
  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  for (int32_t i = 0; i < items.ItemCount(); ++i) {
    ItemData* item = items.GetItem(i);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->ItemName, kCatalogue[i]) << i;
    EXPECT_EQ(item->ItemID, platform::Cat("KV", i));
    EXPECT_EQ(item->Object().Tag(), "Item") << item->ItemName;
    EXPECT_NE(item->Object().Get<platform::net::NetIdentity>(), nullptr) << item->ItemName;
    EXPECT_TRUE(session.IsSpawnable(items.ItemsList[static_cast<size_t>(i)].Name())) << item->ItemName;
  }
}

TEST(ItemManager, LookupsMatchWholeCaseSensitiveTextsAndFailQuietly) {
  testing_support::TestWorld world(game_testing::GameContent());
  ItemManager& items = PlaceManager(world);
  const int32_t size = items.ItemCount();

  struct Case {
    std::string text;
    int32_t byId, byName;
  };
  // The second number is the expected index by id, the third by name. KV010 shows that ids are
  // compared as texts and not parsed as numbers, and KV14 is the first id past the fourteen
  // entries.
  const Case cases[] = {
      {"KV0", 0, -1},   {"KV10", 10, -1},        {"kv10", -1, -1},       {"KV", -1, -1},  {"KV010", -1, -1},
      {" KV1", -1, -1}, {"KV14", -1, -1},        {"", -1, -1},           {"Ammo", -1, 3}, {"ammo", -1, -1},
      {"Amm", -1, -1},  {"Storage Box", -1, 10}, {"StorageBox", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items.GetIndexByID(c.text), c.byId) << '"' << c.text << '"';
    EXPECT_EQ(items.GetIndexByName(c.text), c.byName) << '"' << c.text << '"';
    // A failed lookup gives -1, and GetItem(-1) is null, so the same line covers hits and misses.
    EXPECT_EQ(items.GetItemDataByID(c.text), items.GetItem(c.byId)) << c.text;
    // Despite its name this takes an id text, and what it returns is the catalogue record itself,
    // not a copy.
    EXPECT_EQ(items.CloneItemDataByIndex(c.text), items.GetItem(c.byId)) << c.text;
    EXPECT_EQ(items.GetItemDataByName(c.text), items.GetItem(c.byName)) << c.text;
  }
  // Both ends are tried: the index of a failed lookup and the first one past the last entry.
  EXPECT_EQ(items.GetItem(-1), nullptr);
  EXPECT_EQ(items.GetItem(size), nullptr);
  EXPECT_EQ(items.GetFPSitem(-1), nullptr);
  EXPECT_EQ(items.GetFPSitem(size), nullptr);

  // A world item turns into the shared catalogue record, never itself.
  platform::SceneObject* dropped =
      world.Instantiate("items/ammo", platform::Vector3(1, 0, 2), platform::Quaternion::Identity());
  ASSERT_NE(dropped, nullptr);
  ItemData* worldItem = dropped->Get<ItemData>();
  // Nothing stamped this copy after it was placed. Its id came with the template, and it is what
  // leads from a world item back to the catalogue.
  EXPECT_EQ(worldItem->ItemID, "KV3");
  EXPECT_EQ(items.CloneItemData(worldItem), items.GetItem(3));
  EXPECT_NE(items.CloneItemData(worldItem), worldItem);
  EXPECT_EQ(items.GetItemIndexByItemData(worldItem), 3);
  // Null passes through both conversions, so a caller may hand over an item that is gone.
  EXPECT_EQ(items.CloneItemData(nullptr), nullptr);
  EXPECT_EQ(items.GetItemIndexByItemData(nullptr), -1);
}

TEST(ItemManager, CreationLinksViewsAndPlacedTemplatesAndRegistersWhatTheHostSpawns) {
  testing_support::TempDirectory content;
  WriteLinkedCatalogue(content);
  testing_support::TestWorld world(content.Path());
  ItemManager& items = PlaceManager(world, "managers/items");

  auto* torchView = OnPrototype<ItemsTestView>(world, "views/torch");
  auto* bombView = OnPrototype<ItemsTestView>(world, "views/bomb");
  // The views are dereferenced from here on, so a missing one must end the test.
  ASSERT_TRUE(torchView && bombView);
  EXPECT_EQ(torchView->ItemIndex, 0);
  EXPECT_EQ(torchView->ItemID, "KV0");
  EXPECT_EQ(bombView->ItemIndex, 1);
  EXPECT_EQ(bombView->ItemID, "KV1");
  EXPECT_EQ(items.GetFPSitem(0), torchView);
  EXPECT_EQ(items.GetFPSitem(1), bombView);
  EXPECT_EQ(items.GetFPSitem(2), nullptr) << "a stone has no view";
  // The two placed templates receive the id by different ways: the stand through its spawner link,
  // the lit torch through the ItemID of its ObjectPlacing.
  EXPECT_EQ(OnPrototype<ItemsTestSpawn>(world, "placed/torch_stand")->ItemID, "KV0");
  EXPECT_EQ(OnPrototype<quellan::ObjectPlacing>(world, "placed/torch_lit")->ItemID.Get(), "KV0");

  // Duplicate names: each entry keeps its own id, the first one answers the name.
  EXPECT_EQ(items.GetItem(3)->ItemID, "KV3");
  // The search by name stops at the first match, so the second stone can be reached by its id KV3
  // or its index only.
  EXPECT_EQ(items.GetIndexByName("Stone"), 2);
  EXPECT_EQ(items.GetItemDataByName("Stone"), items.GetItem(2));

  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  for (const char* name : {"items/torch", "items/bomb", "items/stone", "items/crate", "placed/torch_stand",
                           "thrown/bomb", "placed/crate"})
    EXPECT_TRUE(session.IsSpawnable(name)) << name;
  // The lit torch does have a NetIdentity, so that is not what keeps it out: the database follows
  // the spawner link to stamp the id, not to register the template.
  EXPECT_FALSE(session.IsSpawnable("placed/torch_lit")) << "created locally by its spawner";
  EXPECT_FALSE(session.IsSpawnable("views/torch")) << "views have no network identity";
}

// Fixture with a network and the linked catalogue, but no session yet. Each test decides when to
// start one, because placing depends on being the host.
class ItemPlacing : public ::testing::Test {
 protected:
  ItemPlacing() : world_(Content()) {
    network_ = &world_.CreateObject("Network").Add<quellan::GameNetwork>();
    // Without a player character, the number of objects in the world changes only through what a
    // test places.
    network_->AutoCreatePlayer = false;
    quellan::Quellan::Of(world_).gameNetwork = network_;
    items_ = &PlaceManager(world_, "managers/items");
  }
  // Runs while world_ is being initialised. It writes the templates first and then hands over the
  // path, so the world finds them complete.
  const std::filesystem::path& Content() {
    WriteLinkedCatalogue(content_);
    return content_.Path();
  }
  std::vector<platform::SceneObject*> Placed(const char* name) {
    std::vector<platform::SceneObject*> found;
    // Objects on their way out can still be in the world's list and are skipped. The list's order
    // is kept, and the tests rely on the newest object coming last.
    for (platform::SceneObject* object : world_.Objects())
      if (object->TemplateName() == name && !object->IsDestroying()) found.push_back(object);
    return found;
  }

  // Has to stay above world_: members are initialised in declaration order, and Content() uses
  // this directory to initialise the world.
  testing_support::TempDirectory content_;
  testing_support::TestWorld world_;
  quellan::GameNetwork* network_ = nullptr;
  ItemManager* items_ = nullptr;
};

TEST_F(ItemPlacing, SavedObjectsComeBackNetworkedWithTheirItemAndUniqueIds) {
  ASSERT_TRUE(network_->StartSinglePlayer());
  // Lets the start of the session settle before the host is asked to spawn anything.
  world_.Frames(2);
  const platform::Vector3 position(3, 0, -4);
  const platform::Quaternion rotation = platform::Quaternion::Euler(0, 90, 0);
  items_->DirectPlacingObject("KV0", "1A-2B-3C", position, rotation);
  std::vector<platform::SceneObject*> placed = Placed("placed/torch_stand");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_TRUE(placed[0]->Get<platform::net::NetIdentity>()->IsSpawned());
  EXPECT_LT((placed[0]->Transform().Position() - position).Magnitude(), 1e-4f);
  EXPECT_LT(platform::Quaternion::Angle(placed[0]->Transform().Rotation(), rotation), 0.01f);
  // The whole list is compared, which fixes the order too: the item id arrives before the unique
  // id, and nothing arrives twice.
  EXPECT_EQ(placed[0]->Get<ItemsPlacingProbe>()->calls,
            (std::vector<std::string>{"SetItemID KV0", "SetItemUID 1A-2B-3C"}));

  // The third argument of PlacingObject is a surface normal, not a rotation: the new object's
  // forward axis is turned onto it.
  const platform::Vector3 normal = platform::Vector3(1, 1, 0).Normalized();
  items_->PlacingObject("KV0", position, normal);
  placed = Placed("placed/torch_stand");
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_LT((placed[1]->Transform().Forward() - normal).Magnitude(), 1e-4f);
  // A freshly placed object is told its item only. The unique id is passed along just when a saved
  // object comes back.
  EXPECT_EQ(placed[1]->Get<ItemsPlacingProbe>()->calls, std::vector<std::string>{"SetItemID KV0"});

  // Spawned, but without an ObjectPlacing it is told nothing.
  items_->DirectPlacingObject("KV4", "9-9-9", position, rotation);
  ASSERT_EQ(Placed("placed/crate").size(), 1u);
  EXPECT_TRUE(Placed("placed/crate")[0]->Get<ItemsPlacingProbe>()->calls.empty());
}

TEST_F(ItemPlacing, ABrokenChainOrAPeerThatIsNotTheHostPlacesNothing) {
  // This id is valid and places an object in the other test, so the missing session alone is the
  // reason that nothing appears.
  items_->DirectPlacingObject("KV0", "1-2-3", platform::Vector3::Zero(), platform::Quaternion::Identity());
  EXPECT_TRUE(Placed("placed/torch_stand").empty()) << "no session";

  ASSERT_TRUE(network_->StartSinglePlayer());
  world_.Frames(2);
  // Counted after the start has settled. Comparing the total catches any new object, not only
  // those of the expected template.
  const size_t objects = world_.Objects().size();
  for (const char* id : {"KV1", "KV2", "KV99", "kv0", ""}) {  // a thrown view, no view, unknown ids
    items_->DirectPlacingObject(id, "1-2-3", platform::Vector3::Zero(), platform::Quaternion::Identity());
    items_->PlacingObject(id, platform::Vector3::Zero(), platform::Vector3::Up());
  }
  EXPECT_EQ(world_.Objects().size(), objects);
}

}  // namespace
