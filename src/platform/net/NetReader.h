#pragma once
// Reads one message written by NetWriter. Every read is bounds-checked: a short, overlong or
// malformed field fails the reader for good (later reads fail too), so a decoder checks once at the
// end and never reads past the message. Texts longer than the limit, invalid UTF-8, bools other than
// 0 or 1 and floats that are not finite fail as well: they come from another machine.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetTypes.h"

namespace platform::net {

class NetReader {
 public:
  static constexpr uint32_t kDefaultMaxTextLength = 16 * 1024;

  explicit NetReader(std::span<const uint8_t> data, uint32_t maxTextLength = kDefaultMaxTextLength)
      : position_(data.data()), end_(data.data() + data.size()), maxTextLength_(maxTextLength) {}

  bool Failed() const { return failure_ != nullptr; }
  // Why the reader failed ("truncated", "text too long", ...); null while it has not.
  const char* Failure() const { return failure_; }
  bool AtEnd() const { return position_ == end_; }
  size_t Remaining() const { return static_cast<size_t>(end_ - position_); }
  std::span<const uint8_t> Rest() const { return {position_, Remaining()}; }
  uint32_t MaxTextLength() const { return maxTextLength_; }
  // Marks the message bad for a reason found by the caller (a value out of its range).
  bool Fail(const char* reason) {
    if (!failure_) failure_ = reason;
    position_ = end_;
    return false;
  }

  bool ReadByte(uint8_t& value) {
    if (Remaining() < 1) return Fail("truncated");
    value = *position_++;
    return true;
  }
  bool ReadUInt16(uint16_t& value) { return ReadFixed(value); }
  bool ReadUInt32(uint32_t& value) { return ReadFixed(value); }
  bool ReadPackedUInt32(uint32_t& value) {
    // With five bytes left no byte needs its own bounds check; near the end the careful path runs.
    if (Remaining() >= 5) {
      const uint8_t* p = position_;
      uint32_t result = p[0];
      if (result < 0x80) {
        position_ = p + 1;
        value = result;
        return true;
      }
      result = (result & 0x7F) | (static_cast<uint32_t>(p[1]) << 7);
      if (p[1] < 0x80) {
        position_ = p + 2;
        value = result;
        return true;
      }
      result = (result & 0x3FFF) | (static_cast<uint32_t>(p[2]) << 14);
      if (p[2] < 0x80) {
        position_ = p + 3;
        value = result;
        return true;
      }
      result = (result & 0x1FFFFF) | (static_cast<uint32_t>(p[3]) << 21);
      if (p[3] < 0x80) {
        position_ = p + 4;
        value = result;
        return true;
      }
      if (p[4] > 0x0F) return Fail("number too large");
      position_ = p + 5;
      value = (result & 0xFFFFFFF) | (static_cast<uint32_t>(p[4]) << 28);
      return true;
    }
    return ReadPackedSlow(value);
  }
  bool ReadPackedInt32(int32_t& value) {
    uint32_t raw = 0;
    if (!ReadPackedUInt32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
  }
  bool ReadFloat(float& value) {
    if (!ReadFixed(value)) return false;
    return IsFinite(value) || Fail("not a finite number");
  }
  bool ReadBool(bool& value) {
    uint8_t raw = 0;
    if (!ReadByte(raw)) return false;
    if (raw > 1) return Fail("invalid bool");
    value = raw == 1;
    return true;
  }
  bool ReadText(std::string& text) { return ReadText(text, maxTextLength_, "text too long"); }
  // A text with a tighter bound of its own: one past `maxLength` fails with `overLimit` before
  // anything is copied.
  bool ReadText(std::string& text, uint32_t maxLength, const char* overLimit);
  bool ReadVector2(Vector2& value) { return ReadFloat(value.x) && ReadFloat(value.y); }
  bool ReadVector3(Vector3& value) {
    if (Remaining() < 12) return Fail("truncated");
    std::memcpy(&value.x, position_, 4);
    std::memcpy(&value.y, position_ + 4, 4);
    std::memcpy(&value.z, position_ + 8, 4);
    position_ += 12;
    return (IsFinite(value.x) && IsFinite(value.y) && IsFinite(value.z)) || Fail("not a finite number");
  }
  bool ReadQuaternion(Quaternion& value) {
    if (Remaining() < 16) return Fail("truncated");
    std::memcpy(&value.x, position_, 4);
    std::memcpy(&value.y, position_ + 4, 4);
    std::memcpy(&value.z, position_ + 8, 4);
    std::memcpy(&value.w, position_ + 12, 4);
    position_ += 16;
    return (IsFinite(value.x) && IsFinite(value.y) && IsFinite(value.z) && IsFinite(value.w)) ||
           Fail("not a finite number");
  }
  bool ReadNetId(NetId& id) { return ReadPackedUInt32(id.value); }
  bool ReadBytes(std::span<uint8_t> out) {
    if (Remaining() < out.size()) return Fail("truncated");
    if (!out.empty()) std::memcpy(out.data(), position_, out.size());
    position_ += out.size();
    return true;
  }
  bool Skip(size_t count) {
    if (Remaining() < count) return Fail("truncated");
    position_ += count;
    return true;
  }

 private:
  template <class T>
  bool ReadFixed(T& value) {
    if (Remaining() < sizeof(T)) return Fail("truncated");
    std::memcpy(&value, position_, sizeof(T));
    position_ += sizeof(T);
    return true;
  }
  static bool IsFinite(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return (bits & 0x7f800000u) != 0x7f800000u;
  }
  bool ReadPackedSlow(uint32_t& value);

  const uint8_t* position_;
  const uint8_t* end_;
  uint32_t maxTextLength_;
  const char* failure_ = nullptr;
};

}  // namespace platform::net
