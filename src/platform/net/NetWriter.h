#pragma once
// Builds messages in the wire encoding. Fixed-size fields are little-endian; packed numbers are
// unsigned LEB128 of at most five bytes (an int32 travels as its two's-complement pattern, so -1
// costs five bytes and reads back as -1); a float is its 32-bit pattern; a bool one byte (0 or 1);
// a text its packed byte length followed by UTF-8, the empty text included.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetTypes.h"

namespace platform::net {

static_assert(std::endian::native == std::endian::little, "the wire encoding copies little-endian fields");

class NetWriter {
 public:
  NetWriter() = default;

  NetWriter(const NetWriter& other) : buffer_(other.buffer_), size_(other.size_) { Adopt(); }
  NetWriter& operator=(const NetWriter& other) {
    buffer_ = other.buffer_;
    size_ = other.size_;
    Adopt();
    return *this;
  }
  NetWriter(NetWriter&& other) noexcept : buffer_(std::move(other.buffer_)), size_(other.size_) {
    Adopt();
    other.Adopt();
    other.size_ = 0;
  }
  NetWriter& operator=(NetWriter&& other) noexcept {
    buffer_ = std::move(other.buffer_);
    size_ = other.size_;
    Adopt();
    other.Adopt();
    other.size_ = 0;
    return *this;
  }

  std::span<const uint8_t> Data() const { return {data_, size_}; }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }
  // Drops everything written after `size` (a message that turned out not to be wanted).
  void Truncate(size_t size) {
    if (size < size_) size_ = size;
  }

  void WriteByte(uint8_t value) { *Grow(1) = value; }
  void WriteUInt16(uint16_t value) { std::memcpy(Grow(2), &value, 2); }
  void WriteUInt32(uint32_t value) { std::memcpy(Grow(4), &value, 4); }
  void WritePackedUInt32(uint32_t value) {
    if (value < 0x80) {
      *Grow(1) = static_cast<uint8_t>(value);
      return;
    }
    if (value < 0x4000) {
      uint8_t* out = Grow(2);
      out[0] = static_cast<uint8_t>(value | 0x80);
      out[1] = static_cast<uint8_t>(value >> 7);
      return;
    }
    const size_t start = size_;
    uint8_t* out = Grow(5);
    size_t used = 0;
    while (value >= 0x80) {
      out[used++] = static_cast<uint8_t>(value | 0x80);
      value >>= 7;
    }
    out[used++] = static_cast<uint8_t>(value);
    size_ = start + used;
  }
  void WritePackedInt32(int32_t value) { WritePackedUInt32(static_cast<uint32_t>(value)); }
  void WriteFloat(float value) { std::memcpy(Grow(4), &value, 4); }
  void WriteBool(bool value) { *Grow(1) = value ? 1 : 0; }
  void WriteText(std::string_view text) {
    WritePackedUInt32(static_cast<uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(Grow(text.size()), text.data(), text.size());
  }
  void WriteVector2(const Vector2& value) {
    uint8_t* out = Grow(8);
    std::memcpy(out, &value.x, 4);
    std::memcpy(out + 4, &value.y, 4);
  }
  void WriteVector3(const Vector3& value) {
    uint8_t* out = Grow(12);
    std::memcpy(out, &value.x, 4);
    std::memcpy(out + 4, &value.y, 4);
    std::memcpy(out + 8, &value.z, 4);
  }
  void WriteQuaternion(const Quaternion& value) {
    uint8_t* out = Grow(16);
    std::memcpy(out, &value.x, 4);
    std::memcpy(out + 4, &value.y, 4);
    std::memcpy(out + 8, &value.z, 4);
    std::memcpy(out + 12, &value.w, 4);
  }
  void WriteNetId(NetId id) { WritePackedUInt32(id.value); }
  void WriteBytes(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(Grow(bytes.size()), bytes.data(), bytes.size());
  }
  // Overwrites a 16-bit field written earlier (a frame's length).
  void PatchUInt16(size_t offset, uint16_t value) { std::memcpy(data_ + offset, &value, 2); }

 private:
  uint8_t* Grow(size_t count) {
    const size_t size = size_;
    if (size + count > capacity_) [[unlikely]]
      Reserve(size + count);
    size_ = size + count;
    return data_ + size;
  }
  void Reserve(size_t needed);
  void Adopt() {
    data_ = buffer_.data();
    capacity_ = buffer_.size();
  }

  std::vector<uint8_t> buffer_;  // its size is the capacity; size_ counts the bytes written
  uint8_t* data_ = nullptr;      // buffer_.data() and buffer_.size(), kept at hand
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace platform::net
