// Argument limits declared beside a message: the decoder refuses an argument outside its bound before
// the handler runs, through a message's own invoke and through a real host and client.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/ArgLimit.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetWriter.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"
#include "support/TestWorld.h"

namespace net_arg_limits_test {

using platform::Quaternion;
using platform::SceneObject;
using platform::Vector3;
using platform::World;
using platform::WorldScope;
using platform::net::ArgLimit;
using platform::net::NetMessageInfo;
using platform::net::NetReader;
using platform::net::NetWire;
using platform::net::NetWriter;
using testing_support::TestSession;
using testing_support::TestSessionOptions;

// Records each handler that ran, with what it received.
class NetLimitProbe : public platform::net::NetComponent {
  QUELLAN_COMPONENT(NetLimitProbe, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<NetLimitProbe>& t);

  // Tests read this to learn whether a handler ran and how often; a refused message must leave it
  // unchanged.
  std::vector<std::string> ran;

  // to_string promotes the byte to an int, so state 3 is recorded as the text "state 3" and not as
  // a character.
  void CmdChangeState(uint8_t state) { ran.push_back("state " + std::to_string(state)); }
  void CmdUpdateTransform(Vector3, float rotationY) { ran.push_back("turn " + std::to_string(rotationY)); }
  void CmdSendChat(const std::string& text, bool) { ran.push_back("chat " + text); }
  void CmdUpdateOtherInventory(const std::string& text) { ran.push_back("record " + text); }
  // Records the element count alone, since the limit under test concerns the list's length and not
  // its contents.
  void CmdPickSlots(const std::vector<int32_t>& slots) {
    ran.push_back("slots " + std::to_string(slots.size()));
  }
  void RpcAim(Quaternion) { ran.push_back("aim"); }
  void TargetGetData(const std::string& data) { ran.push_back("data " + std::to_string(data.size())); }
};

QUELLAN_REGISTER(NetLimitProbe)

void NetLimitProbe::Describe(platform::net::NetTypeInfo<NetLimitProbe>& t) {
  // Limits are given in argument order, and a range includes both ends: 0 and 3 pass, 4 is
  // refused.
  t.Command("CmdChangeState", 878930889, 0, &NetLimitProbe::CmdChangeState, {ArgLimit::Range(0, 3)});
  // For a vector the bound applies to its magnitude, not to each component. Both limits also turn
  // away NaN and infinity.
  t.Command("CmdUpdateTransform", 1283276203, 1, &NetLimitProbe::CmdUpdateTransform,
            {ArgLimit::Finite(100), ArgLimit::Range(-360, 360)});
  // The text limit counts bytes. None holds the place of the bool, so that the list still has one
  // entry per argument.
  t.Command("CmdSendChat", 11, 0, &NetLimitProbe::CmdSendChat, {ArgLimit::Text(8), ArgLimit::None()});
  // Either bound alone refuses a record: more than 16 bytes, or more than 3 entries between
  // separators. A separator at the very end does not start another entry, so "a|b|c|" still counts
  // as 3.
  t.Command("CmdUpdateOtherInventory", 1630043272, 1, &NetLimitProbe::CmdUpdateOtherInventory,
            {ArgLimit::Record(16, '|', 3)});
  t.Command("CmdPickSlots", 12, 0, &NetLimitProbe::CmdPickSlots, {ArgLimit::List(4)});
  // Without a magnitude only NaN and infinity are refused.
  t.RemoteCall("RpcAim", 13, 0, &NetLimitProbe::RpcAim, {ArgLimit::Finite()});
  // Declared without a limit list, which gives its argument the limit "none"; a text of 1,000
  // bytes therefore passes.
  t.TargetedCall("TargetGetData", -2068206649, 0, &NetLimitProbe::TargetGetData);
}

class NoObjects : public platform::net::NetResolver {
 public:
  // Finding nothing is enough here, because none of the probe's messages carries an object
  // reference that would need resolving.
  SceneObject* ObjectFor(platform::net::NetId) const override { return nullptr; }
};

// Returns a reference into the type's record, so nothing is copied. An unknown name is reported as
// a non-fatal failure and the first message stands in, because the function must still return a
// valid reference.
const NetMessageInfo& Message(const char* name) {
  const platform::net::NetTypeRecord* record = platform::net::FindNetRecord(NetLimitProbe::StaticType());
  for (const auto& message : record->Messages())
    if (message.name == name) return message;
  ADD_FAILURE() << "no message " << name;
  return record->Messages().front();
}

// Builds a function that writes the values later, holding its own copies of them. The type
// arguments pick the wire encoding: Args<uint8_t>(2) writes a byte value, while
// Args<uint32_t>(256) deliberately writes a number too wide for the handler's parameter. Texts are
// passed as std::string because a bare literal would be deduced as a pointer.
template <class... V>
std::function<void(NetWriter&)> Args(V... values) {
  // The fold over the comma operator runs left to right, so the values reach the wire in argument
  // order, as the decoder expects them.
  return [=](NetWriter& writer) { (NetWire<V>::Write(writer, values), ...); };
}

TEST(NetArgLimits, TheDecoderRefusesArgumentsOutsideTheirDeclaredLimitsBeforeTheHandlerRuns) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Vector3 still(0, 0, 0);
  const std::vector<int32_t> four = {1, 2, 3, 4}, five = {1, 2, 3, 4, 5};
  // One row is one message. The failure column sets all three expectations: whether invoke
  // succeeds, how many handlers ran and which text the reader reports.
  struct Case {
    const char* sent;
    const char* message;
    std::function<void(NetWriter&)> write;
    const char* failure;  // null: the handler ran
  };
  // Rows come in pairs, on a bound and just past it. For the position, sqrt(60² + 80²) is exactly
  // 100, and 80.01 brings it to about 100.008. nextafter gives the closest float beyond an angle's
  // bound. State 256 fails earlier than state 4, because it does not fit a byte at all. "a|b|c|d"
  // breaks only the entry count, while the 17-byte record has two entries and breaks only the
  // length.
  const Case cases[] = {
      {"state 2", "CmdChangeState", Args<uint8_t>(2), nullptr},
      {"state 0, the lower bound", "CmdChangeState", Args<uint8_t>(0), nullptr},
      {"state 3, the upper bound", "CmdChangeState", Args<uint8_t>(3), nullptr},
      {"state 4", "CmdChangeState", Args<uint8_t>(4), "a number outside its declared range"},
      {"state 256, past the byte", "CmdChangeState", Args<uint32_t>(256), "number out of range"},
      {"angle 360, the upper bound", "CmdUpdateTransform", Args(still, 360.0f), nullptr},
      {"angle -360, the lower bound", "CmdUpdateTransform", Args(still, -360.0f), nullptr},
      {"angle just past 360", "CmdUpdateTransform", Args(still, std::nextafter(360.0f, 400.0f)),
       "a number outside its declared range"},
      {"angle just below -360", "CmdUpdateTransform", Args(still, std::nextafter(-360.0f, -400.0f)),
       "a number outside its declared range"},
      {"angle NaN", "CmdUpdateTransform", Args(still, nan), "not a finite number"},
      {"angle infinity", "CmdUpdateTransform", Args(still, inf), "not a finite number"},
      {"position at magnitude 100", "CmdUpdateTransform", Args(Vector3(0, 60, 80), 0.0f), nullptr},
      {"position past magnitude 100", "CmdUpdateTransform", Args(Vector3(0, 60, 80.01f), 0.0f),
       "a vector past its declared magnitude"},
      {"position with a NaN", "CmdUpdateTransform", Args(Vector3(0, nan, 0), 0.0f), "not a finite number"},
      {"chat of 8 bytes", "CmdSendChat", Args(std::string("12345678"), true), nullptr},
      {"chat of 9 bytes", "CmdSendChat", Args(std::string("123456789"), true),
       "a text longer than its declared limit"},
      {"chat claiming 10,000 bytes with 3 sent", "CmdSendChat",
       [](NetWriter& writer) {
         // The prefix promises 10,000 bytes but only three follow. The expected failure names the
         // limit and not a truncated message, so the limit has to be checked on the claimed length
         // before the body is read.
         writer.WritePackedUInt32(10000);
         writer.WriteBytes(std::vector<uint8_t>{'a', 'b', 'c'});
       },
       "a text longer than its declared limit"},
      {"record a|b|c", "CmdUpdateOtherInventory", Args(std::string("a|b|c")), nullptr},
      {"record a|b|c| ending with its separator", "CmdUpdateOtherInventory", Args(std::string("a|b|c|")),
       nullptr},
      {"empty record", "CmdUpdateOtherInventory", Args(std::string()), nullptr},
      {"record of 4 entries", "CmdUpdateOtherInventory", Args(std::string("a|b|c|d")),
       "a record past its declared length or entry count"},
      {"record of 17 bytes", "CmdUpdateOtherInventory", Args(std::string("aaaaaaaaaaaaaaa|b")),
       "a record past its declared length or entry count"},
      {"list of 4", "CmdPickSlots", Args(four), nullptr},
      {"list of 5", "CmdPickSlots", Args(five), "a list longer than its declared limit"},
      {"list claiming a million elements", "CmdPickSlots",
       [](NetWriter& writer) { writer.WritePackedUInt32(1000000); }, "a list longer than its declared limit"},
      {"rotation, finite", "RpcAim", Args(Quaternion::Identity()), nullptr},
      {"rotation with an infinity", "RpcAim", Args(Quaternion(inf, 0, 0, 1)), "not a finite number"},
      {"undeclared limits: 1,000 bytes", "TargetGetData", Args(std::string(1000, 'x')), nullptr},
  };

  testing_support::TestWorld world;
  // One probe serves all rows, which is why its record is cleared before each invoke.
  NetLimitProbe* probe = &world.CreateObject("Probe").Add<NetLimitProbe>();
  const NoObjects resolver;
  for (const auto& c : cases) {
    const NetMessageInfo& message = Message(c.message);
    NetWriter writer;
    c.write(writer);
    NetReader reader(writer.Data());
    probe->ran.clear();
    // Invoke decodes the arguments from the reader, checks them against the limits and only then
    // calls the handler; it returns false when it refused the message.
    const bool ran = message.invoke(*probe, reader, resolver, message.function);
    EXPECT_EQ(ran, c.failure == nullptr) << c.sent;
    EXPECT_EQ(probe->ran.size(), c.failure ? 0u : 1u) << c.sent;
    // EXPECT_STREQ treats two null pointers as equal, so for accepted rows this checks that the
    // reader reports no failure.
    EXPECT_STREQ(reader.Failure(), c.failure) << c.sent;
  }
}

TEST(NetArgLimits, MessagesExposeOneLimitPerArgument) {
  // Turns a message's limits into text, one string per argument. Comparing whole vectors therefore
  // checks the number of limits as well as their values.
  auto texts = [](const char* name) {
    std::vector<std::string> out;
    for (const ArgLimit& limit : Message(name).limits) out.push_back(limit.ToText());
    return out;
  };
  EXPECT_EQ(texts("CmdChangeState"), std::vector<std::string>{"range 0..3"});
  EXPECT_EQ(texts("CmdUpdateTransform"),
            (std::vector<std::string>{"finite, magnitude 100.0", "range -360..360"}));
  EXPECT_EQ(texts("CmdSendChat"), (std::vector<std::string>{"text 8 bytes", "none"}));
  EXPECT_EQ(texts("CmdUpdateOtherInventory"),
            std::vector<std::string>{"record 16 bytes, 3 entries split on '|'"});
  EXPECT_EQ(texts("CmdPickSlots"), std::vector<std::string>{"list 4"});
  EXPECT_EQ(texts("RpcAim"), std::vector<std::string>{"finite"});
  EXPECT_EQ(texts("TargetGetData"), std::vector<std::string>{"none"})
      << "an undeclared argument has no bound";
}

TEST(NetArgLimitsDeathTest, ALimitThatDoesNotFitItsArgumentStopsAtStartUp) {
  // EXPECT_DEATH runs the block in a child process, so the abort does not end the test run, and
  // then matches the child's error output against the pattern. A text limit on a packed number is
  // the mismatch that AddMessage must refuse.
  EXPECT_DEATH(
      {
        platform::net::NetTypeRecord record;
        record.Initialise(NetLimitProbe::StaticType(), nullptr);
        const ArgLimit limits[] = {ArgLimit::Text(10)};
        NetMessageInfo message;
        message.name = "CmdNumber";
        message.arguments = {platform::net::WireType::PackedUInt32};
        message.limits = limits;
        record.AddMessage(message);
      },
      "CmdNumber argument 0: the limit \"text 10 bytes\" does not fit its type");
}

TEST(NetArgLimits, AHostRunsNoOutOfLimitCommandAndDropsAClientThatKeepsSendingThem) {
  testing_support::TempDirectory content;
  content.Write("levels/limits_lobby.json", R"({"settings": {}, "objects": []})");
  content.Write("levels/limits_arena.json", R"({"settings": {}, "objects": []})");
  content.Write("templates/limits/player.json",
                R"({"name": "Player", "components": [{"type": "NetIdentity"}, {"type": "NetLimitProbe"}]})");
  TestSessionOptions options;
  options.clients = 1;
  options.contentRoot = content.Path();
  options.onlineLevel = "limits_arena";
  options.offlineLevel = "limits_lobby";
  options.playerTemplate = "limits/player";
  options.spawnables = {};
  TestSession session(options);
  // The player has to exist before its net id can be used to find the host's copy below.
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  World& client = session.Client(0);
  platform::net::NetworkSession& host = TestSession::Session(session.Host());
  SceneObject* player = TestSession::LocalPlayer(client);
  // The same net id names the player in both worlds. Commands are sent from the client's object,
  // but the handlers run on the host's, so that is the one whose record matters.
  NetLimitProbe* onHost =
      TestSession::Find<NetLimitProbe>(session.Host(), player->Get<platform::net::NetIdentity>()->GetNetId());
  ASSERT_NE(onHost, nullptr);
  // The scope makes the client the current world while the command is sent, since host and client
  // share one process.
  auto send = [&](uint8_t state) {
    WorldScope scope(client);
    player->Get<NetLimitProbe>()->SendCommand(&NetLimitProbe::CmdChangeState, state);
  };

  // The refused state goes first. Once "state 3" has arrived the host has already dealt with the
  // 4, so a record holding only "state 3" shows that it was dropped, and also that one bad message
  // does not close the connection.
  send(4);
  send(3);
  ASSERT_TRUE(session.StepUntil([&] { return !onHost->ran.empty(); }, 50));
  EXPECT_EQ(onHost->ran, std::vector<std::string>{"state 3"}) << "the refused command ran nowhere";
  EXPECT_EQ(host.Stats().malformed, 1u);
  EXPECT_TRUE(session.Host().Logs().Contains("CmdChangeState: a number outside its declared range"));

  // One malformed message is already counted, so this loop brings the total to one more than the
  // configured maximum. 200 fits in a byte and so fails on the declared range, as 4 did.
  for (int i = 0; i < host.Config().maxMalformedMessages; ++i) send(200);
  // The drop is observed from the client's side, which takes some steps to learn of it.
  EXPECT_TRUE(session.StepUntil([&] { return !TestSession::Session(client).IsClientConnected(); }, 100))
      << "a client that keeps sending out-of-limit commands is disconnected";
  EXPECT_TRUE(session.Host().Logs().Contains("too many malformed messages"));
}

}  // namespace net_arg_limits_test
