// The game's network message catalogue against tables written here by hand: every message's id,
// kind, channel and argument types; every synchronised value's bit, wire type and hook; the exact
// bytes the real components put on the wire; and the sending rules the catalogue adds (host-only
// commands, the host's own commands, chat lines from remote clients).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/characters/CharacterAnimation.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/DamageManager.h"
#include "game/characters/HumanCharacter.h"
#include "game/characters/PlayerCharacter.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/CharacterItemDroper.h"
#include "game/items/ItemManager.h"
#include "game/net/PlayerConnector.h"
#include "game/vehicles/CharacterDriver.h"
#include "game/world/ObjectPlacing.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeRecord.h"
#include "support/TestSession.h"
#include "support/TestWorld.h"

namespace {

using platform::Quaternion;
using platform::SceneObject;
using platform::Vector2;
using platform::Vector3;
using platform::World;
using platform::WorldScope;
using platform::net::ConnectionId;
using platform::net::NetId;
using platform::net::NetMessageKind;
using platform::net::NetTypeRecord;
using platform::net::TransportChannel;
using platform::net::WireType;
using testing_support::TapTransport;
using testing_support::TempDirectory;
using testing_support::TestSession;
using testing_support::TestSessionOptions;

// --- an encoder of our own, so the expected bytes do not come from the layer under test

class Bytes {
 public:
  // Low byte first, as the frame header wants it: command kind 5 becomes 05 00.
  Bytes& U16(uint16_t value) {
    data_.push_back(static_cast<uint8_t>(value & 0xFF));
    data_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  // Seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes AC 02,
  // and -1 cast to unsigned becomes FF FF FF FF 0F. Zero still writes one byte.
  Bytes& Packed(uint32_t value) {  // LEB128
    while (value >= 0x80) {
      // The cast keeps the low eight bits only, so the higher bits of value need no masking.
      data_.push_back(static_cast<uint8_t>(value | 0x80));
      value >>= 7;
    }
    data_.push_back(static_cast<uint8_t>(value));
    return *this;
  }
  // The raw IEEE bits, low byte first: 1.5 is 3FC00000 and is written 00 00 C0 3F. No rounding
  // takes place, so comparing bytes is exact.
  Bytes& F32(float value) {
    const auto bits = std::bit_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<uint8_t>(bits >> shift));
    return *this;
  }
  // The length counts bytes, not characters, and comes first, so "hi" is 02 68 69 and an empty
  // text is a single zero.
  Bytes& Text(std::string_view text) {
    Packed(static_cast<uint32_t>(text.size()));
    data_.insert(data_.end(), text.begin(), text.end());
    return *this;
  }
  // Appends the bytes with no length in front. This is what lets finished pieces, such as the
  // blocks of an update, be strung together.
  Bytes& Raw(const std::vector<uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

using ObjectRef = platform::Ref<SceneObject>;
using Arg =
    std::variant<uint8_t, int32_t, float, std::string, bool, Vector2, Vector3, Quaternion, NetId, ObjectRef>;
using Args = std::vector<Arg>;

// Merges several lambdas into one callable by inheriting their call operators. The variant's
// number types convert into one another, so exact overload matching is what sends each to its own
// lambda.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Picks the encoding by the type held in the table, so a literal of the wrong type there changes
// the expected bytes. A byte and an int of the same small value look alike on the wire.
void Encode(Bytes& out, const Arg& arg) {
  std::visit(Overloaded{
                 [&](uint8_t v) { out.Packed(v); },
                 [&](int32_t v) { out.Packed(static_cast<uint32_t>(v)); },
                 [&](float v) { out.F32(v); },
                 [&](const std::string& v) { out.Text(v); },
                 [&](bool v) { out.Raw({static_cast<uint8_t>(v ? 1 : 0)}); },
                 [&](const Vector2& v) { out.F32(v.x).F32(v.y); },
                 [&](const Vector3& v) { out.F32(v.x).F32(v.y).F32(v.z); },
                 [&](const Quaternion& v) { out.F32(v.x).F32(v.y).F32(v.z).F32(v.w); },
                 [&](NetId v) { out.Packed(v.value); },
                 [&](const ObjectRef& v) {
                   // An object travels as its net id. A null reference, or an object without an
                   // identity, is written as 0.
                   const auto* identity = v ? v->Get<platform::net::NetIdentity>() : nullptr;
                   out.Packed(identity ? identity->GetNetId().value : 0);
                 },
             },
             arg);
}

// Gives the declared wire type of an argument. This is finer than its bytes: NetId and ObjectRef
// are both packed numbers on the wire but are declared differently.
WireType WireOf(const Arg& arg) {
  // Indexed by the position of the type in Arg, so both lists must keep the same order. The first
  // two entries are equal because bytes and ints share the packed form.
  constexpr WireType kByIndex[] = {WireType::PackedUInt32, WireType::PackedUInt32, WireType::Float32,
                                   WireType::Text,         WireType::Bool,         WireType::Vector2,
                                   WireType::Vector3,      WireType::Quaternion,   WireType::NetId,
                                   WireType::ObjectRef};
  return kByIndex[arg.index()];
}

// --- sending a table row through the real component

enum class On { Player, Placed, Connector };

// The type has to match exactly, since std::get_if does not convert.
template <class T>
T Take(const Arg& arg) {
  if (const T* value = std::get_if<T>(&arg)) return *value;
  // A non-fatal failure, because the function must still return a value. The default that follows
  // only lets the call go through after the test is already marked as failed.
  ADD_FAILURE() << "an argument of the table has another type than the handler's parameter";
  return T{};
}

// Turns a handler's member pointer into a plain function with one fixed signature, so that
// handlers of different classes and parameters fit in one table column.
template <auto Function>
struct Via;
// The specialisation takes the class and the parameter types from the pointer itself, so a row
// needs to name nothing but the handler.
template <class C, class... P, void (C::*Function)(P...)>
struct Via<Function> {
  static void Send(SceneObject& object, NetMessageKind kind, ConnectionId target, const Args& args) {
    // The lookup also finds derived components: the DamageManager rows are sent through the
    // PlayerCharacter of the player.
    C* component = object.Get<C>();
    ASSERT_NE(component, nullptr) << C::StaticType().Name();
    // Checked before the arguments are unpacked, because SendWith indexes args by the number of
    // parameters.
    ASSERT_EQ(args.size(), sizeof...(P)) << "argument count";
    SendWith(*component, kind, target, args, std::index_sequence_for<P...>{});
  }
  // The index sequence pairs args[I] with the parameter at the same position. decay_t strips const
  // and reference, so a const string reference asks the variant for a plain string.
  template <size_t... I>
  static void SendWith(C& c, NetMessageKind kind, ConnectionId target, const Args& args,
                       std::index_sequence<I...>) {
    // The target connection matters to targeted calls only; the other two kinds ignore it.
    switch (kind) {
      case NetMessageKind::Command:
        return c.SendCommand(Function, Take<std::decay_t<P>>(args[I])...);
      case NetMessageKind::RemoteCall:
        return c.SendRemoteCall(Function, Take<std::decay_t<P>>(args[I])...);
      case NetMessageKind::TargetedCall:
        return c.SendTargetedCall(target, Function, Take<std::decay_t<P>>(args[I])...);
    }
  }
};

// One expected message. The same row drives the check of the declarations and the check of the
// sent bytes, so a new message needs to be entered just once.
struct MessageRow {
  const char* component;  // the class level that declares it
  const char* name;
  // Signed here, but looked up and sent as unsigned: -1854539996 becomes 2440427300.
  int32_t id;
  NetMessageKind kind;
  // Channel 1 is expected to leave unreliable and sequenced, while 0 and 2 leave reliable and
  // ordered.
  int channel;
  Args args;  // fixed values, in wire order and with the handler's parameter types
  // A function pointer made by Via, called with the row's own kind and arguments.
  void (*send)(SceneObject&, NetMessageKind, ConnectionId, const Args&);
  // The default lets the rows of the player's components leave this out.
  On on = On::Player;
};

constexpr auto kCmd = NetMessageKind::Command;
constexpr auto kRpc = NetMessageKind::RemoteCall;
constexpr auto kTarget = NetMessageKind::TargetedCall;

// The three components differ, so a swapped or dropped coordinate changes the bytes.
const Vector3 kOrigin(1.5f, 2, -3.25f);
const Vector3 kAim(0, -0.5f, 1);
const Quaternion kTurn(0, 0.5f, 0, -0.75f);

// One row per message, as the catalogue lists them. Argument values are chosen to exercise the
// encodings: one- and two-byte packed numbers, -1 as five bytes, empty texts, net ids above 127.
// clang-format off
std::vector<MessageRow> Messages() {
  using CS = quellan::CharacterSystem;
  using DM = quellan::DamageManager;
  using CL = quellan::CharacterLiving;
  using CI = quellan::CharacterInventory;
  using CD = quellan::CharacterDriver;
  using PC = quellan::PlayerConnector;
  using S = std::string;
  using B = uint8_t;
  using I = int32_t;
  // Shared by the command and the call that relays it, as are the next two lists, so the pair must
  // keep the same parameters. 200 is a byte in the handler but takes two on the wire, C8 01.
  const Args damage = {kOrigin, kAim, B{8}, B{5}, B{200}, B{35}, 50.0f, B{1}, I{-1}, B{2}};
  const Args overlap = {kOrigin, kAim, B{20}, 1.5f, 0.5f, I{300}, B{0}};
  const Args byItem = {kOrigin, kAim, I{12}, B{77}};
  // A row's name is the registered message name, which need not be the name of the function:
  // RpcOutVehicle is handled by NoVehicle. The ids are literals for the same reason as the encoder
  // above, to be independent of the code under test.
  return {
    {"CharacterSystem", "CmdChangeState", 878930889, kCmd, 0, {B{3}}, &Via<&CS::CmdChangeState>::Send},
    {"CharacterSystem", "CmdUpdateTransform", 1283276203, kCmd, 1, {kOrigin, -90.5f}, &Via<&CS::CmdUpdateTransform>::Send},
    {"CharacterSystem", "CmdAttackAnimation", -1854539996, kCmd, 0, {B{2}}, &Via<&CS::CmdAttackAnimation>::Send},
    {"CharacterSystem", "CmdattackTo", -544955717, kCmd, 0, {kAim, B{1}}, &Via<&CS::CmdattackTo>::Send},
    {"CharacterSystem", "CmddoDamage", -1127953486, kCmd, 0, damage, &Via<&CS::CmddoDamage>::Send},
    {"CharacterSystem", "CmddoDamagebyItemIndex", 88082422, kCmd, 0, byItem, &Via<&CS::CmddoDamagebyItemIndex>::Send},
    {"CharacterSystem", "CmdOriginDamage", -1426819539, kCmd, 0, {}, &Via<&CS::CmdOriginDamage>::Send},
    {"CharacterSystem", "CmddoOverlapDamage", 1055893747, kCmd, 0, overlap, &Via<&CS::CmddoOverlapDamage>::Send},
    {"CharacterSystem", "CmdDirectObjectInteractive", -819393982, kCmd, 0, {NetId{300}}, &Via<&CS::CmdDirectObjectInteractive>::Send},
    {"CharacterSystem", "CmdInteractive", 93629418, kCmd, 0, {kOrigin, kAim}, &Via<&CS::CmdInteractive>::Send},
    {"CharacterSystem", "CmdSaveCharacterData", -564077826, kCmd, 0, {S("KV3,|30,|-1,|-1,")}, &Via<&CS::CmdSaveCharacterData>::Send},
    {"CharacterSystem", "CmdGetSaveData", -1745667771, kCmd, 0, {S()}, &Via<&CS::CmdGetSaveData>::Send},
    {"CharacterSystem", "CmdRequestSpawnObject", 1823636099, kCmd, 0, {kOrigin, kTurn, S("KV12"), S()}, &Via<&CS::CmdRequestSpawnObject>::Send},
    {"CharacterSystem", "CmdRequestThrowObject", -723144274, kCmd, 0, {kOrigin, kTurn, S("KV4"), Vector3(0, 3, 9)}, &Via<&CS::CmdRequestThrowObject>::Send},
    {"CharacterSystem", "CmdSendMessage", -1059021721, kCmd, 0, {S("hi")}, &Via<&CS::CmdSendMessage>::Send},
    {"CharacterSystem", "CmdOnSpawned", 2093845891, kCmd, 0, {kOrigin}, &Via<&CS::CmdOnSpawned>::Send},
    {"CharacterSystem", "RpcAttackAnimation", 1181543566, kRpc, 0, {B{2}}, &Via<&CS::RpcAttackAnimation>::Send},
    {"CharacterSystem", "RpcdoDamage", -1179338360, kRpc, 0, damage, &Via<&CS::RpcdoDamage>::Send},
    {"CharacterSystem", "RpcdoDamagebyItemIndex", -779470752, kRpc, 0, byItem, &Via<&CS::RpcdoDamagebyItemIndex>::Send},
    {"CharacterSystem", "RpcOriginDamage", -1343387389, kRpc, 0, {}, &Via<&CS::RpcOriginDamage>::Send},
    {"CharacterSystem", "RpcdoOverlapDamage", -202989987, kRpc, 0, overlap, &Via<&CS::RpcdoOverlapDamage>::Send},
    {"CharacterSystem", "RpcGotMessage", -1095580631, kRpc, 0, {S("<color=yellow>a : </color>hi")}, &Via<&CS::RpcGotMessage>::Send},
    {"CharacterSystem", "RpcOnSpawned", 500914797, kRpc, 0, {kOrigin}, &Via<&CS::RpcOnSpawned>::Send},
    {"CharacterSystem", "TargetReciveItem", -1003448204, kTarget, 0, {S("KV7"), I{-1}, I{30}}, &Via<&CS::TargetReciveItem>::Send},
    {"CharacterSystem", "TargetReciveItemBackpack", -412294124, kTarget, 0, {S("KV3,|1,|-1,|-1,")}, &Via<&CS::TargetReciveItemBackpack>::Send},
    {"CharacterSystem", "TargetReciveStock", -1032878635, kTarget, 0, {NetId{129}}, &Via<&CS::TargetReciveStock>::Send},
    {"CharacterSystem", "TargetGetData", -2068206649, kTarget, 0, {S("save")}, &Via<&CS::TargetGetData>::Send},
    {"DamageManager", "CmdOnDead", 520619233, kCmd, 0, {I{7}, I{-1}, S("Kill")}, &Via<&DM::CmdOnDead>::Send},
    {"DamageManager", "CmdRespawn", 1407909610, kCmd, 0, {B{1}, I{-1}}, &Via<&DM::CmdRespawn>::Send},
    {"DamageManager", "RpcODead", 1287728543, kRpc, 0, {I{7}, I{-1}, S("Kill")}, &Via<&DM::RpcODead>::Send},
    {"DamageManager", "RpcRespawn", -117768620, kRpc, 0, {B{1}, I{-1}}, &Via<&DM::RpcRespawn>::Send},
    {"CharacterLiving", "CmdEatUpdate", 1909013519, kCmd, 0, {B{10}}, &Via<&CL::CmdEatUpdate>::Send},
    {"CharacterLiving", "CmdDrinkUpdate", 1831281103, kCmd, 0, {B{128}}, &Via<&CL::CmdDrinkUpdate>::Send},
    {"CharacterLiving", "CmdHealthUpdate", 1655342519, kCmd, 0, {B{255}}, &Via<&CL::CmdHealthUpdate>::Send},
    {"CharacterAnimation", "CmdCameraUpdate", 1735055529, kCmd, 1, {12.5f}, &Via<&quellan::CharacterAnimation::CmdCameraUpdate>::Send},
    {"CharacterInventory", "CmdAddItemSync", -1553260676, kCmd, 0, {S("KV3"), I{30}, I{-1}, I{0}}, &Via<&CI::CmdAddItemSync>::Send},
    {"CharacterInventory", "CmdRemoveItemSync", 2027250277, kCmd, 0, {I{2}, I{1000}}, &Via<&CI::CmdRemoveItemSync>::Send},
    {"CharacterInventory", "CmdDropitem", -868225483, kCmd, 0, {S("KV12"), I{7}, I{1}, kOrigin, kTurn}, &Via<&CI::CmdDropitem>::Send},
    {"CharacterInventory", "CmdPutCollector", 1437760625, kCmd, 0, {S("KV3"), I{4}, I{2}, I{-1}}, &Via<&CI::CmdPutCollector>::Send},
    {"CharacterInventory", "CmdUpdateOtherInventory", 1630043272, kCmd, 1, {S("-1,-1,12,-1,-1,")}, &Via<&CI::CmdUpdateOtherInventory>::Send},
    {"CharacterItemDroper", "CmdDropItem", -1291958086, kCmd, 0, {S("KV3,|30,|-1,|-1,")}, &Via<&quellan::CharacterItemDroper::CmdDropItem>::Send},
    {"CharacterDriver", "CmdDrive", 1040839481, kCmd, 1, {Vector2(0.5f, -1), true}, &Via<&CD::CmdDrive>::Send},
    {"CharacterDriver", "CmdOutVehicle", 1178574767, kCmd, 0, {}, &Via<&CD::CmdOutVehicle>::Send},
    {"CharacterDriver", "CmdRequstToGetCar", -1935816062, kCmd, 0, {NetId{5}}, &Via<&CD::CmdRequstToGetCar>::Send},
    {"CharacterDriver", "RpcOutVehicle", -957648891, kRpc, 0, {}, &Via<&CD::NoVehicle>::Send},
    {"CharacterDriver", "RpcCarCallback", 1530021138, kRpc, 0, {NetId{5}, NetId{130}, I{1}}, &Via<&CD::RpcCarCallback>::Send},
    {"ObjectPlacing", "RpcTellAllItemData", -1796717454, kRpc, 2, {S("KV20"), S(), S("5E1A2B3C-1C9C380-2F5E1A7")}, &Via<&quellan::ObjectPlacing::RpcTellAllItemData>::Send, On::Placed},
    {"PlayerConnector", "CmdRequestSpawnPlayer", -1436661543, kCmd, 0, {kOrigin, I{9}, S("u-1"), S("alice"), I{2}, S("K1"), I{-1}}, &Via<&PC::CmdRequestSpawnPlayer>::Send, On::Connector},
    {"PlayerConnector", "CmdRequestSpawnWithTeam", -472275909, kCmd, 0, {kOrigin, I{9}, S("u-1"), S(), I{0}, S("K1"), B{2}, I{3}}, &Via<&PC::CmdRequestSpawnWithTeam>::Send, On::Connector},
    {"PlayerConnector", "CmdTellServerMyInfo", 1834819482, kCmd, 0, {I{9}, S("alice"), S("1"), S("v1")}, &Via<&PC::CmdTellServerMyInfo>::Send, On::Connector},
    {"PlayerConnector", "CmdTellServerMyCharacter", 1795945405, kCmd, 0, {ObjectRef()}, &Via<&PC::CmdTellServerMyCharacter>::Send, On::Connector},
  };
}
// clang-format on

// --- synchronised values

struct ValueRow {
  // The class that declares the value, which for an inherited one is not the component being
  // listed.
  const char* level;
  const char* name;
  // The number runs on through the inheritance chain and does not restart at each class, so adding
  // a value to a base class moves the bits of its derived classes.
  int bit;
  WireType wire;
  // Whether a handler is attached to changes of the value.
  bool hook;
};
using Block = std::vector<ValueRow>;

// Pass base classes first: the result is compared position by position with the declared levels.
Block Join(std::initializer_list<Block> blocks) {
  Block all;
  for (const auto& block : blocks) all.insert(all.end(), block.begin(), block.end());
  return all;
}

// clang-format off
std::vector<std::pair<const char*, Block>> SynchronisedValues() {
  constexpr auto kPacked = WireType::PackedUInt32;
  constexpr auto kText = WireType::Text;
  constexpr auto kFloat = WireType::Float32;
  // DamageManager is the root of the characters, the treasure box and the vehicles, so its six
  // values take bits 0 to 5 in each of them.
  const Block damage = {
    {"DamageManager", "HP", 0, kPacked, true},
    {"DamageManager", "Team", 1, kPacked, false},
    {"DamageManager", "NetID", 2, kPacked, false},
    {"DamageManager", "UserID", 3, kText, false},
    {"DamageManager", "UserName", 4, kText, false},
    {"DamageManager", "LastHitByID", 5, kPacked, false},
  };
  // Continues at 6, behind the six values inherited from DamageManager.
  const Block character = {
    {"CharacterSystem", "CharacterKey", 6, kText, false},
    {"CharacterSystem", "MovementIndex", 7, kPacked, false},
    {"CharacterSystem", "positionSync", 8, WireType::Vector3, false},
    {"CharacterSystem", "rotationYSync", 9, kFloat, false},
  };
  // Bit 10 is the first one free after the four character values.
  const Block player = {{"PlayerCharacter", "CameraRotation", 10, WireType::Quaternion, false}};
  // Starts at 6 again, since a vehicle derives from DamageManager and not from CharacterSystem.
  // The same bit may mean different things in sibling classes, because a mask is read by the
  // object's own class.
  const Block vehicle = {
    {"Vehicle", "VehicleID", 6, kText, false},
    {"Vehicle", "SeatsData", 7, kText, true},
    {"Vehicle", "positionSync", 8, WireType::Vector3, false},
    {"Vehicle", "rotationSync", 9, WireType::Quaternion, false},
  };
  // DamageBase is a root of its own, apart from DamageManager, so it counts from 0.
  const Block damageBase = {{"DamageBase", "OwnerID", 0, kPacked, false}, {"DamageBase", "OwnerTeam", 1, kPacked, false}};
  const Block item = {{"ItemData", "Quantity", 0, kPacked, false}, {"ItemData", "NumTag", 1, kPacked, false}};
  // Also serves as the list of networked components for the declaration and script checks. A class
  // that adds no values, such as HumanCharacter, repeats the blocks of its base, and one with an
  // empty block is still checked for being networked.
  return {
    {"DamageManager", damage},
    {"CharacterSystem", Join({damage, character})},
    {"PlayerCharacter", Join({damage, character, player})},
    {"HumanCharacter", Join({damage, character})},
    {"AnimalCharacter", Join({damage, character})},
    {"TreasureBox", damage},
    {"Vehicle", Join({damage, vehicle})},
    {"Car", Join({damage, vehicle})},
    {"CharacterAnimation", {{"CharacterAnimation", "cameraRotationSync", 0, kFloat, false}}},
    {"CharacterInventory", {{"CharacterInventory", "StickerTextData", 0, kText, true}, {"CharacterInventory", "UpdateCount", 1, kPacked, false}}},
    {"CharacterLiving", {{"CharacterLiving", "Hungry", 0, kPacked, false}, {"CharacterLiving", "Water", 1, kPacked, false}}},
    {"DamageBase", damageBase},
    {"Projectile", damageBase},
    {"Explosion", damageBase},
    {"ItemData", item},
    {"ItemBackpack", item},
    {"LinkActive", item},
    {"ItemStocker", {{"ItemStocker", "DataText", 0, kText, true}}},
    {"ObjectPlacing", {{"ObjectPlacing", "ItemID", 0, kText, false}, {"ObjectPlacing", "ItemData", 1, kText, false}, {"ObjectPlacing", "ItemUID", 2, kText, false}}},
    {"EnvironmentManager", {{"EnvironmentManager", "dayTimeSync", 0, kFloat, false}, {"EnvironmentManager", "TreesCutData", 1, kText, true}}},
    {"DoorFrame", {{"DoorFrame", "IsOpen", 0, WireType::Bool, true}}},
    {"CarControl", {{"CarControl", "steerAngleTemp", 0, kFloat, false}, {"CarControl", "audiopitch", 1, kFloat, false}}},
    {"PlayerConnector", {{"PlayerConnector", "PlayingCharacter", 0, WireType::ObjectRef, false}, {"PlayerConnector", "ConnectID", 1, kPacked, false}}},
    {"PlayersManager", {{"PlayersManager", "PlayersData", 0, kText, true}}},
    // Networked, with no messages and no values of their own.
    {"CharacterItemDroper", {}},
    {"CharacterDriver", {}},
    {"AICharacterController", {}},
    {"AICharacterControllerNav", {}},
    {"EnemySpawner", {}},
    {"FPSInputController", {}},
    {"ChatLog", {}},
    {"LevelManager", {}},
    {"NetworkSyncObject", {}},
    {"SceneSave", {}},
    {"ScoreManager", {}},
    {"ItemCooker", {}},
    {"ItemSpawner", {}},
    {"ObjectsSpawner", {}},
    {"kw_ChatManager", {}},
  };
}
// clang-format on

// --- a host and one client playing catalogue characters

TestSessionOptions CatalogueOptions(const TempDirectory& content) {
  // Both levels are empty, so the objects in the tests come from the session and the tests alone.
  content.Write("levels/net_lobby.json", R"({"settings": {}, "objects": []})");
  content.Write("levels/net_arena.json", R"({"settings": {}, "objects": []})");
  // The order of the components matters: PlayerCharacter comes first after the identity, and the
  // update test expects it at index 0. The two ItemSticker children give the equipment text its
  // two fields, "-1,-1,".
  content.Write("templates/catalogue/player.json", R"({"name": "Player", "components": [
    {"type": "NetIdentity"}, {"type": "PlayerCharacter"}, {"type": "CharacterLiving"},
    {"type": "CharacterAnimation"}, {"type": "CharacterInventory"}, {"type": "CharacterItemDroper"},
    {"type": "CharacterDriver"}],
    "children": [{"name": "Hand", "components": [{"type": "ItemSticker", "equipType": 1}]},
                 {"name": "Back", "components": [{"type": "ItemSticker", "equipType": 7}]}]})");
  // HumanCharacter declares no values itself, which provides a character with one class level
  // fewer than the player.
  content.Write("templates/catalogue/zombie.json",
                R"({"name": "Zombie", "components": [{"type": "NetIdentity"}, {"type": "HumanCharacter"}]})");
  // AutoSpawn is off because the golden test allows a connector just the one command frame of the
  // current row.
  content.Write("templates/catalogue/connector.json", R"({"name": "Connector", "components": [
    {"type": "NetIdentity"}, {"type": "PlayerConnector", "AutoSpawn": false}]})");
  content.Write("templates/catalogue/placed.json",
                R"({"name": "Box", "components": [{"type": "NetIdentity"}, {"type": "ObjectPlacing"}]})");
  TestSessionOptions options;
  options.clients = 1;
  options.contentRoot = content.Path();
  options.playerTemplate = "catalogue/player";
  // The templates that SpawnOnHost is given. The player's template is set on its own above.
  options.spawnables = {"catalogue/zombie", "catalogue/placed", "catalogue/connector"};
  return options;
}

// Fixture with a host and one client in one process. Each peer has its own world, so tests pick
// the peer by its world and enter it with a WorldScope before they act on it.
class Catalogue : public ::testing::Test {
 protected:
  Catalogue() : session_(CatalogueOptions(content_)) {}

  World& Host() { return session_.Host(); }
  World& Remote() { return session_.Client(0); }
  // Dereferences the local player, so a test must first have waited for EveryoneHasAPlayer.
  SceneObject& RemotePlayer() { return *TestSession::LocalPlayer(Remote()); }
  // The host's copy of an object of another peer.
  SceneObject& OnHost(SceneObject& object) {
    // The net id is the link between the peers' copies. The object must already exist on the host,
    // because the result is dereferenced unchecked.
    return TestSession::Find(Host(), object.Get<platform::net::NetIdentity>()->GetNetId())->Object();
  }
  // Without an owner the object belongs to no client. The connector passes the client's connection
  // instead, since its commands have to come from the owner.
  SceneObject& SpawnOnHost(const char* templateName, ConnectionId owner = platform::net::kNoConnection) {
    // Instantiating and spawning happen inside the host's scope, as if the host's own code did
    // them.
    WorldScope scope(Host());
    SceneObject* object = Host().Instantiate(templateName, Vector3(4, 0, 4), Quaternion::Identity());
    EXPECT_TRUE(TestSession::Session(Host()).Spawn(*object, owner));
    return *object;
  }
  NetId IdOf(SceneObject& object) { return object.Get<platform::net::NetIdentity>()->GetNetId(); }

  TempDirectory content_;  // before the session, which reads it
  TestSession session_;
};

// A frame copied out of the tap, so it stays valid after the tap is cleared.
struct CapturedFrame {
  TransportChannel channel;
  uint16_t type;
  std::vector<uint8_t> bytes;  // the whole frame, its header included
};

// Collects the frames of one type from what a peer has sent, in order. Types are filtered here
// because the same packets may carry other traffic.
std::vector<CapturedFrame> FramesOfType(const TapTransport& tap, uint16_t type) {
  std::vector<CapturedFrame> frames;
  for (const auto& packet : tap.Sent()) {
    platform::net::FrameCursor cursor(packet.data);
    platform::net::FrameView view;
    // A packet can hold several frames, so it is walked to its end and not just looked at once.
    while (cursor.Next(view)) {
      if (view.type != type) continue;
      // The body is a view into the packet, so pointer distance gives its offset, and the header
      // lies directly before it. In a packet that opens with a nine-byte body, the body is at 4
      // and the frame spans 0 to 13.
      const auto start =
          static_cast<size_t>(view.body.data() - packet.data.data()) - platform::net::kFrameHeaderSize;
      const auto end = start + platform::net::kFrameHeaderSize + view.body.size();
      frames.push_back({packet.channel, view.type, {packet.data.begin() + start, packet.data.begin() + end}});
    }
  }
  return frames;
}

// The wire numbers of the frame types, written out here like the ids. Remote calls and targeted
// calls share number 2: on the wire they differ only in who receives them.
constexpr uint16_t kCommandKind = 5, kCallKind = 2, kUpdateKind = 18, kHelloKind = 10;

TEST(CatalogueDeclarations, EveryMessageHasItsIdKindChannelAndArguments) {
  // Filled from the table, then used for the reverse check. Looking up a component without rows
  // creates a zero, which is the count expected of it.
  std::map<std::string, size_t> rowsPerComponent;
  for (const auto& row : Messages()) {
    ++rowsPerComponent[row.component];
    const platform::TypeRecord* type = platform::TypeRegistry::Find(row.component);
    ASSERT_NE(type, nullptr) << row.component;
    const NetTypeRecord* record = type->FindExtension<NetTypeRecord>();
    ASSERT_NE(record, nullptr) << row.component;
    // The cast restores the unsigned form under which the record keeps the id.
    const platform::net::NetMessageInfo* message = record->FindMessage(static_cast<uint32_t>(row.id));
    ASSERT_NE(message, nullptr) << row.name;
    EXPECT_EQ(message->name, row.name);
    // The message has to be declared by the class named in the row, not merely be known to it.
    EXPECT_EQ(message->declaringType, type) << row.name;
    EXPECT_EQ(message->kind, row.kind) << row.name;
    EXPECT_EQ(message->channel, row.channel) << row.name;
    std::vector<WireType> expected;
    // Order counts as well, since the arguments are written one after another with nothing to mark
    // them.
    for (const Arg& arg : row.args) expected.push_back(WireOf(arg));
    EXPECT_EQ(message->arguments, expected) << row.name;
  }
  // Nothing is declared that the table lacks, on any catalogue component.
  for (const auto& [name, values] : SynchronisedValues()) {
    const platform::TypeRecord* type = platform::TypeRegistry::Find(name);
    ASSERT_NE(type, nullptr) << name;
    const NetTypeRecord* record = type->FindExtension<NetTypeRecord>();
    // The first loop finds missing or wrong declarations, this one surplus ones. A type without a
    // network record counts as having no messages.
    EXPECT_EQ(record ? record->Messages().size() : 0u, rowsPerComponent[name]) << name;
  }
}

TEST(CatalogueDeclarations, EverySynchronisedValueHasItsBitWireTypeAndHookInOrder) {
  for (const auto& [name, values] : SynchronisedValues()) {
    const platform::TypeRecord* type = platform::TypeRegistry::Find(name);
    ASSERT_NE(type, nullptr) << name;
    // For the components without values this is the one check that can fail, because their empty
    // lists match anyway.
    EXPECT_TRUE(type->IsA(platform::net::NetComponent::StaticType())) << name << " is networked";
    Block declared;
    // Gathers the whole chain of class levels, base first, where the test above looked at a single
    // class's record. A type without any record leaves the list empty.
    if (const NetTypeRecord* record = platform::net::FindNetRecord(*type))
      for (const NetTypeRecord* level : record->Levels())
        for (const auto& value : level->SyncedValues())
          declared.push_back(
              {level->Type().Name().c_str(), value.name.c_str(), value.bit, value.wire, value.hasHook});
    // Both lists are indexed together below, so their lengths must agree first.
    ASSERT_EQ(declared.size(), values.size()) << name;
    for (size_t i = 0; i < values.size(); ++i) {
      // These are C strings, so their contents are compared; plain equality would compare the
      // pointers.
      EXPECT_STREQ(declared[i].level, values[i].level) << name << " value " << i;
      EXPECT_STREQ(declared[i].name, values[i].name) << name << " value " << i;
      EXPECT_EQ(declared[i].bit, values[i].bit) << name << " " << values[i].name;
      EXPECT_EQ(declared[i].wire, values[i].wire) << name << " " << values[i].name;
      EXPECT_EQ(declared[i].hook, values[i].hook) << name << " " << values[i].name;
    }
  }
}

// Sends each row through the real component and compares the complete frame, header included, with
// bytes built by the encoder above. Commands start at the client, calls at the host.
TEST_F(Catalogue, EveryMessageFrameMatchesTheGoldenBytes) {
  ASSERT_TRUE(session_.EveryoneHasAPlayer());
  SceneObject& player = RemotePlayer();
  const NetId playerId = IdOf(player);
  // Read from the host's copy, because a connection id is the host's own name for this client. It
  // serves as the connector's owner and as the target of the targeted calls.
  const ConnectionId owner = OnHost(player).Get<platform::net::NetIdentity>()->OwnerConnection();
  SceneObject& placed = SpawnOnHost("catalogue/placed");
  const NetId connectorId = IdOf(SpawnOnHost("catalogue/connector", owner));
  // Ownership may arrive after the object itself, and the connector's commands are sent from the
  // client, so being present is not enough.
  ASSERT_TRUE(session_.StepUntil([&] {
    return TestSession::Find(Remote(), IdOf(placed)) && TestSession::Find(Remote(), connectorId) &&
           TestSession::Find(Remote(), connectorId)->IsOwner();
  }));
  SceneObject& connector = TestSession::Find(Remote(), connectorId)->Object();

  for (const auto& row : Messages()) {
    session_.Step(3);  // settle what earlier rows caused
    const bool command = row.kind == kCmd;
    World& sender = command ? Remote() : Host();
    // A command uses the client's copy and a call the host's. The placed object is the host's and
    // the connector the client's, which fits the kinds of their rows.
    SceneObject& object = row.on == On::Placed      ? placed
                          : row.on == On::Connector ? connector
                          : command                 ? player
                                                    : OnHost(player);
    TapTransport& tap = session_.Tap(sender);
    // Cleared immediately before sending, so answers to earlier rows cannot be mistaken for this
    // one.
    tap.ClearSent();
    {
      WorldScope scope(sender);
      row.send(object, row.kind, owner, row.args);
      // Only the sender's world advances. That flushes the frame while the other peer has no
      // chance to react and add traffic.
      sender.Step(0.02f);
    }

    Bytes expected;
    // The body starts with the message id and then the net id of the object, both packed. The
    // leading zero holds the place of the length, which is not known yet.
    expected.U16(0).U16(command ? kCommandKind : kCallKind).Packed(static_cast<uint32_t>(row.id));
    // The net id is the same on both peers, so it does not matter whose copy it is read from.
    expected.Packed((row.on == On::Placed      ? IdOf(placed)
                     : row.on == On::Connector ? connectorId
                                               : playerId)
                        .value);
    for (const Arg& arg : row.args) Encode(expected, arg);
    std::vector<uint8_t> frame = expected.Data();
    // Patching the low byte is enough as long as the body stays under 256 bytes, which the next
    // line makes sure of. The 4 is the header, which the length leaves out.
    frame[0] = static_cast<uint8_t>(frame.size() - 4);  // the layer fills in the length after the header
    ASSERT_LT(frame.size() - 4, 256u);

    const auto sent = FramesOfType(tap, command ? kCommandKind : kCallKind);
    // Exactly one, so a message that goes out twice fails as well.
    ASSERT_EQ(sent.size(), 1u) << row.name;
    EXPECT_EQ(sent[0].bytes, frame) << row.name;
    EXPECT_EQ(sent[0].channel,
              row.channel == 1 ? TransportChannel::UnreliableSequenced : TransportChannel::ReliableOrdered)
        << row.name;
  }
  // Gives the last row time to arrive. The counters then show that the receiving side could parse
  // the frames too, and not only that the bytes looked right.
  session_.Step(3);
  EXPECT_EQ(TestSession::Session(Host()).Stats().malformed, 0u);
  EXPECT_EQ(TestSession::Session(Remote()).Stats().malformed, 0u);
}

// Writes one value at a time on the host and checks the update that follows. Each class level
// writes the full mask and then just its own changed values, so a level without changes consists
// of the mask alone.
TEST_F(Catalogue, UpdateBlocksCarryOneMaskPerClassLevel) {
  ASSERT_TRUE(session_.EveryoneHasAPlayer());
  SceneObject& zombie = SpawnOnHost("catalogue/zombie");
  // Lets the spawn go out first, so that the later updates hold nothing but the change under test.
  session_.Step(3);
  SceneObject& player = OnHost(RemotePlayer());
  // The block of a level that owns none of the changed values.
  auto mask = [](uint32_t bits) { return Bytes().Packed(bits).Data(); };
  const std::vector<uint8_t> position = Bytes().F32(1).F32(2).F32(3).Data();
  // Not a unit quaternion, and with y and w unlike, so normalising or reordering on the way would
  // show.
  const Quaternion camera(0, 0.25f, 0, 0.5f);
  struct Case {
    const char* name;
    SceneObject* object;
    // prepare brings about a starting state that is sent off beforehand, and change makes the
    // write being measured. An empty prepare is skipped.
    std::function<void(quellan::CharacterSystem&)> prepare, change;
    std::vector<std::vector<uint8_t>> blocks;  // one per class level with values, base first
  };
  SceneObject* const playerObject = &player;
  // Bit 4 gives the mask 0x10, repeated for the damage, character and player levels, with the text
  // behind the first only. Bit 10 gives 0x400, packed as 80 08. The zombie has two blocks, as its
  // own class adds no values. The last case first moves away from -1, so that writing -1 is a
  // change.
  const Case cases[] = {
      {"bit 4 alone: the name in the damage block",
       playerObject,
       {},
       [](quellan::CharacterSystem& c) { c.UserName = "ab"; },
       {Bytes().Packed(0x10).Text("ab").Data(), mask(0x10), mask(0x10)}},
      {"CameraRotation alone: bit 10 and the quaternion in the player block",
       playerObject,
       {},
       [&](quellan::CharacterSystem& c) {
         // The cast is valid because this case runs on the player, whose component is a
         // PlayerCharacter.
         static_cast<quellan::PlayerCharacter&>(c).CameraRotation = camera;
       },
       {mask(0x400), mask(0x400), Bytes().Packed(0x400).F32(0).F32(0.25f).F32(0).F32(0.5f).Data()}},
      {"positionSync alone on a player",
       playerObject,
       {},
       [](quellan::CharacterSystem& c) { c.positionSync = Vector3(1, 2, 3); },
       {mask(0x100), Bytes().Packed(0x100).Raw(position).Data(), mask(0x100)}},
      {"positionSync alone on a character without a level of its own",
       &zombie,
       {},
       [](quellan::CharacterSystem& c) { c.positionSync = Vector3(1, 2, 3); },
       {mask(0x100), Bytes().Packed(0x100).Raw(position).Data()}},
      {"an int32 back to -1",
       playerObject,
       [](quellan::CharacterSystem& c) { c.LastHitByID = 7; },
       [](quellan::CharacterSystem& c) { c.LastHitByID = -1; },
       {Bytes().Packed(0x20).Packed(0xFFFFFFFFu).Data(), mask(0x20), mask(0x20)}},
  };
  for (const auto& c : cases) {
    auto& character = *c.object->Get<quellan::CharacterSystem>();
    if (c.prepare) {
      WorldScope scope(Host());
      c.prepare(character);
      // Sends the prepared state off before the tap is cleared, or both writes would end up in one
      // update.
      session_.Step(2);
    }
    session_.Tap(Host()).ClearSent();
    {
      WorldScope scope(Host());
      c.change(character);
      // Only the host runs, long enough to flush its changes. The client applies them in the steps
      // at the end of the loop.
      Host().Step(0.02f);
    }
    const auto updates = FramesOfType(session_.Tap(Host()), kUpdateKind);
    // One changed component gives one update; the untouched components of the same object stay
    // silent.
    ASSERT_EQ(updates.size(), 1u) << c.name;
    // The layer's own header of an update: the net id, then the index of the changed component.
    platform::net::NetReader reader(std::span<const uint8_t>(updates[0].bytes).subspan(4));
    NetId id;
    // Starts at a value that is not expected, so the comparison with 0 depends on what was
    // actually read.
    uint32_t index = 99;
    ASSERT_TRUE(reader.ReadNetId(id) && reader.ReadPackedUInt32(index)) << c.name;
    EXPECT_EQ(id, IdOf(*c.object)) << c.name;
    // The character is the first networked component in both templates. Putting another one before
    // it changes this index.
    EXPECT_EQ(index, 0u) << c.name;
    Bytes expected;
    // The blocks follow each other without lengths or separators, so a reader needs the mask and
    // the class's value types to find where one ends.
    for (const auto& block : c.blocks) expected.Raw(block);
    const auto rest = reader.Rest();
    EXPECT_EQ(std::vector<uint8_t>(rest.begin(), rest.end()), expected.Data()) << c.name;
    // Lets the client take in this update before the next case, so the checks after the loop see
    // the final state.
    session_.Step(2);
  }
  // The client applied every update, -1 included.
  auto* copy = TestSession::LocalPlayer(Remote())->Get<quellan::PlayerCharacter>();
  EXPECT_EQ(copy->UserName.Get(), "ab");
  EXPECT_EQ(copy->CameraRotation->y, 0.25f);
  EXPECT_EQ(copy->positionSync.Get(), Vector3(1, 2, 3));
  // The five-byte form of -1 has to come back as the same signed number.
  EXPECT_EQ(copy->LastHitByID.Get(), -1);
  // The shorter character is checked too, because reading one block too many there would go wrong.
  EXPECT_EQ(TestSession::Find<quellan::HumanCharacter>(Remote(), IdOf(zombie))->positionSync.Get(),
            Vector3(1, 2, 3));
}

// The owner's equipment text leaves once per change on channel 1, also when it reads the same; the
// host keeps a text only when it differs, and sends it on in its own update block.
TEST_F(Catalogue, TheOwnerPublishesItsEquipmentTextOncePerChange) {
  ASSERT_TRUE(session_.EveryoneHasAPlayer());
  for (World* peer : {&Host(), &Remote()}) {  // an empty item database, so texts are applied
    WorldScope scope(*peer);
    SceneObject& items = peer->CreateObject("Items");
    // The link is set by hand on both peers, since the component is added directly and not placed
    // from a template.
    quellan::Quellan::Of(*peer).itemManager = &items.Add<quellan::ItemManager>();
  }
  auto& inventory = *RemotePlayer().Get<quellan::CharacterInventory>();
  // The same inventory seen from the host, which holds the text that has been accepted.
  auto& onHost = *OnHost(RemotePlayer()).Get<quellan::CharacterInventory>();
  TapTransport& client = session_.Tap(Remote());
  TapTransport& host = session_.Tap(Host());
  // Settles old traffic, clears both taps, makes the change on the client and returns the commands
  // it sent. The host's frames of the same span remain in its tap for the caller to inspect.
  auto after = [&](const std::function<void()>& change) {
    session_.Step(3);
    client.ClearSent();
    host.ClearSent();
    {
      WorldScope scope(Remote());
      change();
    }
    session_.Step(10);  // time for the host's answer to come back
    return FramesOfType(client, kCommandKind);
  };
  Bytes expected;
  // Two empty holders give "-1,-1,", one field for each ItemSticker of the player template.
  expected.U16(0).U16(kCommandKind).Packed(1630043272).Packed(IdOf(RemotePlayer()).value).Text("-1,-1,");
  std::vector<uint8_t> frame = expected.Data();
  frame[0] = static_cast<uint8_t>(frame.size() - 4);

  auto sent = after([&] { inventory.UpdateInventoryToAll(); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, frame);
  EXPECT_EQ(sent[0].channel, TransportChannel::UnreliableSequenced);
  // The host keeps the owner's text as it came.
  EXPECT_EQ(onHost.StickerTextData.Get(), "-1,-1,");
  EXPECT_FALSE(FramesOfType(host, kUpdateKind).empty()) << "the new text goes on to the clients";

  sent = after([&] { inventory.RemoveAllItem(); });  // a change that shows nothing new
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, frame);
  EXPECT_TRUE(FramesOfType(host, kUpdateKind).empty()) << "an unchanged text is not kept again";
  EXPECT_TRUE(after([] {}).empty()) << "no change, no text";
}

// Reads the list of components that the client announces when it connects, and checks which names
// it holds and on which channel.
TEST_F(Catalogue, TheScriptCheckListsTheCommandCarryingComponentsOnChannelZero) {
  ASSERT_TRUE(session_.EveryoneHasAPlayer());
  // The greeting is sent once, during the connection, so the tap must not have been cleared before
  // this.
  const auto hellos = FramesOfType(session_.Tap(Remote()), kHelloKind);
  ASSERT_EQ(hellos.size(), 1u);
  platform::net::NetReader reader(std::span<const uint8_t>(hellos[0].bytes).subspan(4));
  uint32_t version = 0, count = 0;
  // The body is a version and a count, followed by that many groups of name, digest and channel.
  // Version and digest are read only to get past them.
  ASSERT_TRUE(reader.ReadPackedUInt32(version) && reader.ReadPackedUInt32(count));
  std::map<std::string, uint32_t> channels;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    uint32_t digest = 0, channel = 0;
    ASSERT_TRUE(reader.ReadText(name) && reader.ReadPackedUInt32(digest) && reader.ReadPackedUInt32(channel));
    channels[name] = channel;
  }
  for (const char* name :
       {"CharacterAnimation", "CharacterDriver", "CharacterInventory", "CharacterItemDroper",
        "CharacterLiving", "CharacterSystem", "DamageManager", "PlayerConnector", "ObjectPlacing"}) {
    // Has to come before the comparison: indexing a map with a missing name would insert a zero
    // and so pass as channel 0.
    ASSERT_TRUE(channels.count(name)) << name;
    EXPECT_EQ(channels[name], 0u) << name;
  }
  // Components without messages or values must be announced as well.
  for (const auto& [name, values] : SynchronisedValues()) EXPECT_TRUE(channels.count(name)) << name;
}

TEST_F(Catalogue, HostOnlyCommandsAreRefusedFromRemoteClientsAndRunForTheHost) {
  ASSERT_TRUE(session_.EveryoneHasAPlayer());
  struct Case {
    const char* name;
    std::function<void(quellan::CharacterSystem&)> send;
  };
  // Three commands that only the host may give. The last is declared by DamageManager and is sent
  // through the derived character.
  const Case cases[] = {
      {"CmddoDamage",
       [](quellan::CharacterSystem& c) {
         c.SendCommand(&quellan::CharacterSystem::CmddoDamage, kOrigin, kAim, uint8_t{1}, uint8_t{0},
                       uint8_t{1}, uint8_t{255}, 100.0f, uint8_t{9}, int32_t{-1}, uint8_t{0});
       }},
      {"CmddoOverlapDamage",
       [](quellan::CharacterSystem& c) {
         c.SendCommand(&quellan::CharacterSystem::CmddoOverlapDamage, kOrigin, kAim, uint8_t{255}, 100.0f,
                       -1.0f, int32_t{-1}, uint8_t{0});
       }},
      {"CmdOnDead",
       [](quellan::CharacterSystem& c) {
         c.SendCommand(&quellan::DamageManager::CmdOnDead, int32_t{7}, int32_t{3}, std::string("Kill"));
       }},
  };
  // The client uses its own character, so owning the object is given and the refusal can come only
  // from the command being reserved for the host.
  auto* remote = RemotePlayer().Get<quellan::CharacterSystem>();
  auto* own = TestSession::LocalPlayer(Host())->Get<quellan::CharacterSystem>();
  for (const auto& c : cases) {
    session_.Tap(Host()).ClearSent();
    {
      WorldScope scope(Remote());
      c.send(*remote);
    }
    session_.Step(3);
    // The refusal is recognised by this log text, which names the command, the object and the
    // connection it came from.
    EXPECT_TRUE(Host().Logs().Contains(std::string(c.name) + " for Player from connection ")) << c.name;
    // The warning of a handler that is not built yet would mean the command had got past the
    // refusal and into the handler.
    EXPECT_FALSE(Host().Logs().Contains(std::string(c.name) + " is not handled yet")) << c.name;
    EXPECT_TRUE(FramesOfType(session_.Tap(Host()), kCallKind).empty()) << c.name << ": nothing relayed";

    {
      WorldScope scope(Host());
      c.send(*own);
    }
    session_.Step(3);
    // Logs add up over the test, so a count that is still 1 means the host's own command was not
    // refused. The one entry is the client's attempt from above.
    EXPECT_EQ(Host().Logs().Count(std::string(c.name) + " for Player from connection "), 1u) << c.name;
  }
}

TEST_F(Catalogue, CommandsFromTheHostsOwnClientRunAtOnceWithoutAFrame) {
  ASSERT_TRUE(session_.EveryoneHasAPlayer());
  SceneObject& own = *TestSession::LocalPlayer(Host());
  auto* character = own.Get<quellan::CharacterSystem>();
  auto* living = own.Get<quellan::CharacterLiving>();
  auto* animation = own.Get<quellan::CharacterAnimation>();
  // A reference to the live counters, whereas framesBefore is a copy of one number. This is what
  // makes the comparison after the step meaningful.
  const auto& stats = TestSession::Session(Host()).Stats();
  const uint64_t framesBefore = stats.framesReceived;
  {
    WorldScope scope(Host());
    character->SendCommand(&quellan::CharacterSystem::CmdUpdateTransform, Vector3(5, 6, 7), 270.0f);
    // The 120 expected below is the full 100 the character starts with plus these 20.
    living->SendCommand(&quellan::CharacterLiving::CmdDrinkUpdate, uint8_t{20});
    animation->SendCommand(&quellan::CharacterAnimation::CmdCameraUpdate, 33.0f);
    // Already applied, before any frame.
    EXPECT_EQ(character->positionSync.Get(), Vector3(5, 6, 7));
    EXPECT_EQ(character->rotationYSync.Get(), 270.0f);
    // Added to the level; bringing an overfill back to the maximum is a per-frame rule.
    EXPECT_EQ(living->Water.Get(), 120);
    EXPECT_EQ(animation->cameraRotationSync.Get(), 33.0f);
  }
  session_.Step();
  EXPECT_EQ(stats.framesReceived, framesBefore) << "no frame went through the host's own connection";
  // The relayed attack reaches the host's own client only through the next dispatch.
  session_.Tap(Host()).ClearSent();
  {
    WorldScope scope(Host());
    // The command itself runs at once here too, but the call it triggers goes the normal way,
    // through the queue.
    character->SendCommand(&quellan::CharacterSystem::CmdAttackAnimation, uint8_t{4});
  }
  EXPECT_TRUE(FramesOfType(session_.Tap(Host()), kCallKind).empty()) << "calls leave with the frame's flush";
  // Stepping flushes the queue, and the call then goes out to the remote client.
  session_.Step(2);
  EXPECT_FALSE(FramesOfType(session_.Tap(Host()), kCallKind).empty());
}

TEST_F(Catalogue, ChatLinesFromRemoteClientsCarryTheNameTheHostKnowsAndNoTags) {
  ASSERT_TRUE(session_.EveryoneHasAPlayer());
  auto* remote = RemotePlayer().Get<quellan::CharacterSystem>();
  // Two copies of one character. The name is set on the host's copy, as it is the host's knowledge
  // that decides which name a chat line carries.
  auto* remoteOnHost = OnHost(RemotePlayer()).Get<quellan::CharacterSystem>();
  auto* own = TestSession::LocalPlayer(Host())->Get<quellan::CharacterSystem>();
  {
    WorldScope scope(Host());
    remoteOnHost->UserName = "alice";
  }
  struct Case {
    const char* name;
    quellan::CharacterSystem* sender;
    std::string text;
    // A list and not one text, so that a line relayed twice or split in two would fail.
    std::vector<std::string> relayed;  // empty: nothing relayed
  };
  // It has no sender part, so the name is put in front first. The limit of 256 applies to the text
  // behind it and does not count the prefix.
  const std::string kLong(300, 'x');
  // For a remote client the claimed sender part is removed and rebuilt from the known name. In the
  // rest, angle brackets become the look-alike signs U+2039 and U+203A, so tags have no effect,
  // and line breaks are dropped. If only blanks remain, nothing is relayed. A line of the host
  // itself keeps its tags.
  const Case cases[] = {
      {"a line as the chat input builds it",
       remote,
       "<color=yellow>alice : </color>hello",
       {"<color=yellow>alice : </color>hello"}},
      {"another player's name claimed",
       remote,
       "<color=yellow>admin : </color>hi",
       {"<color=yellow>alice : </color>hi"}},
      {"tags and a line break in the text",
       remote,
       "<color=yellow>alice : </color><color=red>x</color>\nadmin : y",
       {"<color=yellow>alice : </color>\u2039color=red\u203Ax\u2039/color\u203Aadmin : y"}},
      {"a text without the sender part", remote, "plain", {"<color=yellow>alice : </color>plain"}},
      {"nothing but blanks", remote, "<color=yellow>alice : </color> \n ", {}},
      {"an overlong text is cut", remote, kLong, {"<color=yellow>alice : </color>" + std::string(256, 'x')}},
      {"the host's own line is kept",
       own,
       "<color=yellow>host : </color><b>x</b>",
       {"<color=yellow>host : </color><b>x</b>"}},
  };
  for (const auto& c : cases) {
    session_.Step(50);  // a second apart, as the chat's rate allows
    session_.Tap(Host()).ClearSent();
    {
      // The command must be sent from the world that the sending copy belongs to.
      WorldScope scope(c.sender == remote ? Remote() : Host());
      c.sender->SendCommand(&quellan::CharacterSystem::CmdSendMessage, c.text);
    }
    session_.Step(2);
    std::vector<std::string> relayed;
    for (const auto& frame : FramesOfType(session_.Tap(Host()), kCallKind)) {
      // Skips the four-byte header. A call's body is the message id, the net id and then the
      // arguments, here a single text.
      platform::net::NetReader reader(std::span<const uint8_t>(frame.bytes).subspan(4));
      uint32_t id = 0;
      NetId target;
      std::string text;
      ASSERT_TRUE(reader.ReadPackedUInt32(id) && reader.ReadNetId(target) && reader.ReadText(text)) << c.name;
      // This is the id of RpcGotMessage in the table above. The check covers each call frame in
      // the tap, so any other call would fail here.
      EXPECT_EQ(id, static_cast<uint32_t>(-1095580631)) << c.name;
      relayed.push_back(text);
    }
    // With an empty expectation, this is the check that nothing was sent at all.
    EXPECT_EQ(relayed, c.relayed) << c.name;
  }
}

// Calls the handlers directly and without a session, as the warning is given by the handler and
// does not depend on the network.
TEST(CatalogueHandlers, AHandlerNotBuiltYetWarnsOncePerObject) {
  testing_support::TestWorld world;
  auto& first = world.CreateObject("First").Add<quellan::CharacterDriver>();
  auto& second = world.CreateObject("Second").Add<quellan::CharacterDriver>();
  // Repeated three times, so that a warning given on each call would yield six entries and not
  // two.
  for (int i = 0; i < 3; ++i) {
    first.CmdOutVehicle();
    second.CmdOutVehicle();
    // Logged under its message name RpcOutVehicle, since that is what the handler is registered
    // as.
    first.NoVehicle();
  }
  // One for each of the two objects. The next count is 1 because only the first object ran that
  // handler, which also shows that messages of one object are tracked separately.
  EXPECT_EQ(world.Logs().Count("CmdOutVehicle is not handled yet"), 2u);
  EXPECT_EQ(world.Logs().Count("RpcOutVehicle is not handled yet"), 1u);
}

}  // namespace
