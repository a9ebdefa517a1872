// The wire encoding: round trips, exact bytes where the format is fixed, and every way a read of
// outside bytes can fail without reading past the message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/net/NetReader.h"
#include "platform/net/NetWire.h"
#include "platform/net/NetWriter.h"

namespace {

using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;
using platform::net::NetId;
using platform::net::NetReader;
using platform::net::NetWire;
using platform::net::NetWriter;

// Writes values with NetWriter, compares the raw bytes where the layout is fixed, and reads them
// back with NetReader. The stream carries no type tags, so reads must follow the order of the
// writes, and AtEnd confirms that both sides used the same number of bytes. Hand-made broken
// messages then show that a failed read names its reason and leaves the reader exhausted.
std::vector<uint8_t> Bytes(const NetWriter& writer) { return {writer.Data().begin(), writer.Data().end()}; }

TEST(NetEncoding, PackedNumbersUseLeb128WithAtMostFiveBytes) {
  struct Case {
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  // Each byte carries seven bits, lowest first, and its top bit says that more follow. 300 is 2 *
  // 128 + 44, giving 0x2C with the top bit set (0xAC) and then 0x02. 16383 is the largest value in
  // two bytes. The full 32 bits leave four for the fifth byte, hence 0x0F.
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {878930889, {0xC9, 0xD7, 0x8D, 0xA3, 0x03}},
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& c : cases) {
    NetWriter writer;
    writer.WritePackedUInt32(c.value);
    EXPECT_EQ(Bytes(writer), c.bytes) << c.value;
    NetReader reader(writer.Data());
    uint32_t back = 0;
    EXPECT_TRUE(reader.ReadPackedUInt32(back));
    EXPECT_EQ(back, c.value);
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(NetEncoding, Int32TravelsAsItsBitPatternSoMinusOneComesBack) {
  for (int32_t value : {-1, 0, 1, -2, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max(), -1854539996}) {
    NetWriter writer;
    NetWire<int32_t>::Write(writer, value);
    NetReader reader(writer.Data());
    int32_t back = 0;
    ASSERT_TRUE(NetWire<int32_t>::Read(reader, back, nullptr)) << value;
    EXPECT_EQ(back, value);
  }
  NetWriter minusOne;
  // The bits of -1 are 0xFFFFFFFF, so even a small negative number takes all five bytes.
  NetWire<int32_t>::Write(minusOne, -1);
  EXPECT_EQ(Bytes(minusOne), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
}

TEST(NetEncoding, EveryWireTypeRoundTripsInOrder) {
  NetWriter writer;
  NetWire<uint8_t>::Write(writer, 200);
  NetWire<bool>::Write(writer, true);
  NetWire<float>::Write(writer, -0.375f);
  NetWire<std::string>::Write(writer, "");
  // Lengths count bytes, not characters: the accented letter takes two and the emoji four, 11 in
  // all.
  NetWire<std::string>::Write(writer, "H\xC3\xA9llo \xF0\x9F\x98\x80");
  NetWire<Vector2>::Write(writer, Vector2(1.5f, -2));
  NetWire<Vector3>::Write(writer, Vector3(3, 4, 5));
  NetWire<Quaternion>::Write(writer, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
  NetWire<NetId>::Write(writer, NetId{1234});

  NetReader reader(writer.Data());
  uint8_t byte = 0;
  bool flag = false;
  float number = 0;
  // Starts as "x" so that reading an empty text must be seen to overwrite it.
  std::string empty = "x", text;
  Vector2 v2;
  Vector3 v3;
  Quaternion q;
  NetId id;
  // && evaluates left to right and stops at the first failure, which keeps the reads in the order
  // of the writes.
  ASSERT_TRUE(NetWire<uint8_t>::Read(reader, byte, nullptr) && NetWire<bool>::Read(reader, flag, nullptr) &&
              NetWire<float>::Read(reader, number, nullptr) &&
              NetWire<std::string>::Read(reader, empty, nullptr) &&
              NetWire<std::string>::Read(reader, text, nullptr) &&
              NetWire<Vector2>::Read(reader, v2, nullptr) && NetWire<Vector3>::Read(reader, v3, nullptr) &&
              NetWire<Quaternion>::Read(reader, q, nullptr) && NetWire<NetId>::Read(reader, id, nullptr));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(byte, 200);
  EXPECT_TRUE(flag);
  EXPECT_EQ(number, -0.375f);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(text, "H\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_EQ(v2.x, 1.5f);
  EXPECT_EQ(v2.y, -2.0f);
  EXPECT_EQ(v3.z, 5.0f);
  EXPECT_EQ(q.w, 0.5f);
  EXPECT_EQ(id.value, 1234u);
}

TEST(NetEncoding, FixedLayoutOfTextsFloatsAndBools) {
  NetWriter writer;
  writer.WriteText("");
  writer.WriteText("ab");
  writer.WriteFloat(1.0f);
  writer.WriteBool(false);
  writer.WriteUInt16(0x1234);
  // An empty text is just its length byte, 0x00. 1.0f has the bits 0x3F800000 and 0x1234 is a
  // fixed two-byte number; both travel lowest byte first.
  EXPECT_EQ(Bytes(writer),
            (std::vector<uint8_t>{0x00, 0x02, 'a', 'b', 0x00, 0x00, 0x80, 0x3F, 0x00, 0x34, 0x12}));
}

// Each input is a complete message that must not decode as the type read.
TEST(NetEncoding, MalformedInputFailsWithoutReadingPastTheMessage) {
  // Selects the decoder for a row, because the same bytes fail differently by type: 0x80 0x02 is
  // 256, which is too long as a text length and out of range as a byte.
  enum class Read { Packed, Text, Bool, Float, Vector3, Byte, Int8 };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Read read;
    const char* failure;
  };
  // A fifth byte of 0x1F would need a 33rd bit. 0xC0 0xAF spells a slash in two bytes where one is
  // enough, 0xED 0xA0 0x80 encodes the surrogate U+D800, and 0xE2 0x82 lacks its third byte. A
  // Vector3 needs 12 bytes and gets 11. 0xC8 0x01 is 72 + 128 = 200, above the int8 maximum of
  // 127.
  const Case cases[] = {
      {"empty packed", {}, Read::Packed, "truncated"},
      {"packed cut short", {0x80, 0x80}, Read::Packed, "truncated"},
      {"fifth byte too big", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, Read::Packed, "number too large"},
      {"six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, Read::Packed, "number too large"},
      {"text longer than the message", {0x05, 'a', 'b'}, Read::Text, "truncated"},
      {"text over the limit", {0x80, 0x02}, Read::Text, "text too long"},
      {"stray continuation byte", {0x01, 0x80}, Read::Text, "invalid text"},
      {"overlong slash", {0x02, 0xC0, 0xAF}, Read::Text, "invalid text"},
      {"surrogate", {0x03, 0xED, 0xA0, 0x80}, Read::Text, "invalid text"},
      {"cut-off sequence", {0x02, 0xE2, 0x82}, Read::Text, "invalid text"},
      {"bool 2", {0x02}, Read::Bool, "invalid bool"},
      {"float NaN", {0x00, 0x00, 0xC0, 0x7F}, Read::Float, "not a finite number"},
      {"float infinity", {0x00, 0x00, 0x80, 0xFF}, Read::Float, "not a finite number"},
      {"float cut short", {0x00, 0x00, 0x80}, Read::Float, "truncated"},
      {"vector3 cut short", std::vector<uint8_t>(11, 0), Read::Vector3, "truncated"},
      {"byte value 256", {0x80, 0x02}, Read::Byte, "number out of range"},
      {"int8 value 200", {0xC8, 0x01}, Read::Int8, "number out of range"},
  };
  for (const auto& c : cases) {
    // 255 is the text limit, one less than the length 256 claimed in the row over the limit.
    NetReader reader(c.bytes, 255);
    bool ok = false;
    uint32_t packed;
    std::string text;
    bool flag;
    float number;
    Vector3 vector;
    uint8_t byte;
    int8_t small;
    switch (c.read) {
      case Read::Packed:
        ok = reader.ReadPackedUInt32(packed);
        break;
      case Read::Text:
        ok = reader.ReadText(text);
        break;
      case Read::Bool:
        ok = reader.ReadBool(flag);
        break;
      case Read::Float:
        ok = reader.ReadFloat(number);
        break;
      case Read::Vector3:
        ok = reader.ReadVector3(vector);
        break;
      case Read::Byte:
        ok = NetWire<uint8_t>::Read(reader, byte, nullptr);
        break;
      case Read::Int8:
        ok = NetWire<int8_t>::Read(reader, small, nullptr);
        break;
    }
    EXPECT_FALSE(ok) << c.name;
    ASSERT_TRUE(reader.Failed()) << c.name;
    // Checking the exact reason makes sure that a row fails for its own defect and not for an
    // earlier one.
    EXPECT_STREQ(reader.Failure(), c.failure) << c.name;
    // A failed reader is exhausted: nothing after the failure reads, not even a single byte.
    EXPECT_EQ(reader.Remaining(), 0u) << c.name;
    uint8_t after = 0;
    EXPECT_FALSE(reader.ReadByte(after)) << c.name;
  }
}

// Read as unsigned values of their own width, -5 would be 251 and -30000 would be 35536, so a lost
// sign shows up at once.
TEST(NetEncoding, SignedSmallIntegersKeepTheirSignAcrossTheWire) {
  NetWriter writer;
  NetWire<int8_t>::Write(writer, -5);
  NetWire<int16_t>::Write(writer, -30000);
  NetReader reader(writer.Data());
  int8_t small = 0;
  int16_t medium = 0;
  ASSERT_TRUE(NetWire<int8_t>::Read(reader, small, nullptr));
  ASSERT_TRUE(NetWire<int16_t>::Read(reader, medium, nullptr));
  EXPECT_EQ(small, -5);
  EXPECT_EQ(medium, -30000);
}

}  // namespace
