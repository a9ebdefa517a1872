#pragma once
// Every message is one frame: a 16-bit length (written as 0, then set to the byte count after the
// header when the frame is batched), a 16-bit message kind, then the body. A batch is frames back
// to back, sent as one transport packet per connection, channel and frame.
//   kind 5 command / kind 2 remote or targeted call: message id (packed), net id (packed), arguments
//   kinds below 48: the layer's own messages (NetMessageType); 48 and above: custom messages by type
#include <cstdint>
#include <cstring>
#include <span>

namespace platform::net {

constexpr size_t kFrameHeaderSize = 4;

enum class NetMessageType : uint16_t {
  Call = 2,
  Command = 5,
  Hello = 10,      // client -> host: protocol version, networked component types (name, fingerprint, channel)
  Welcome = 11,    // host -> client: the connection's id
  Refuse = 12,     // host -> client: reason text; the host disconnects right after
  LoadLevel = 13,  // host -> client: level name ("" keeps the current level)
  Ready = 14,      // client -> host: the level it finished loading
  AddPlayer = 15,  // client -> host: asks for its player object
  Spawn = 16,      // host -> client: an object with its initial state
  Owner = 17,      // host -> client: net id, ownership flags
  Update = 18,     // host -> client: net id, then per changed component: index, update block
  Destroy = 19,    // host -> client: net id
  SnapshotBegin = 20,  // host -> client: the objects that exist follow; start hooks wait for the end
  SnapshotEnd = 21,
  Connected = 32,  // never sent: client handlers of this type run when the connection is accepted
};

constexpr uint16_t kFirstCustomType = 48;
constexpr uint16_t kChatMessageType = 48;
constexpr uint32_t kProtocolVersion = 1;

struct FrameView {
  uint16_t type = 0;
  std::span<const uint8_t> body;
};

// Walks a batch frame by frame. Stops at the end, or at a frame whose length runs past the batch
// (Broken() then tells).
class FrameCursor {
 public:
  explicit FrameCursor(std::span<const uint8_t> batch) : batch_(batch) {}
  bool Next(FrameView& frame) {
    if (offset_ == batch_.size()) return false;
    if (batch_.size() - offset_ < kFrameHeaderSize) return Break();
    uint16_t length = 0;
    std::memcpy(&length, batch_.data() + offset_, 2);
    std::memcpy(&frame.type, batch_.data() + offset_ + 2, 2);
    if (batch_.size() - offset_ - kFrameHeaderSize < length) return Break();
    frame.body = batch_.subspan(offset_ + kFrameHeaderSize, length);
    offset_ += kFrameHeaderSize + length;
    return true;
  }
  bool Broken() const { return broken_; }

 private:
  bool Break() {
    broken_ = true;
    offset_ = batch_.size();
    return false;
  }
  std::span<const uint8_t> batch_;
  size_t offset_ = 0;
  bool broken_ = false;
};

}  // namespace platform::net
