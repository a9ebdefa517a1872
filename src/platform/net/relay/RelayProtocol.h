#pragma once
// The relay's wire format, on ENet with two channels: 0 reliable (control frames and reliable data),
// 1 unreliable sequenced (unreliable data). Integers are little-endian.
//
// Before ENet, in plain datagrams, the peer proves its address is its own: the relay answers a
// knock with a challenge made from the peer's address and the time, smaller than the knock, and
// lets ENet go on only for a connect that carries it. So a forged source address draws nothing
// bigger than what was sent, and ENet's handshake runs only with reachable peers.
//   Knock      peer -> relay   "QRLK", u8 version, zeros up to kRelayKnockBytes
//   Challenge  relay -> peer   "QRLC", 16 challenge bytes
//   ENet connect data: the challenge's first four bytes (RelayConnectData)
//   Hello      peer -> relay   u8 1, u8 version, u64 networkId, u64 nodeId, 32 proof bytes
//              (RelayProof::Answer: a keyed hash of the challenge and ids under the grant's token,
//              so the token itself never crosses the network)
//   Welcome    relay -> peer   u8 2                        (a client's link is usable from here on)
//   Data       client <-> relay u8 3, payload              (a client always talks to its host)
//   Data       host <-> relay  u8 3, u32 connection, payload
//   PeerJoined relay -> host   u8 4, u32 connection
//   PeerLeft   relay -> host   u8 5, u32 connection, u8 reason (RelayCloseReason)
//   Kick       host -> relay   u8 6, u32 connection
//   ENet disconnect data: a RelayCloseReason (0 when the link timed out)
//
// Hello is the first frame a peer sends; anything else before it, a second Hello, a frame of the
// wrong shape or a kind the sender may not send gets the peer disconnected with ProtocolError.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::net {

inline constexpr uint8_t kRelayProtocolVersion = 2;
inline constexpr size_t kRelayKnockBytes = 64;
inline constexpr size_t kRelayChallengeBytes = 16;
inline constexpr size_t kRelayProofBytes = 32;
inline constexpr size_t kRelayMaxPayloadBytes = 1 << 20;
inline constexpr size_t kRelayHostDataHeaderBytes = 5;
inline constexpr size_t kRelayChannelCount = 2;

enum class RelayFrameKind : uint8_t {
  Hello = 1,
  Welcome = 2,
  Data = 3,
  PeerJoined = 4,
  PeerLeft = 5,
  Kick = 6
};

enum class RelayCloseReason : uint8_t {
  Unknown = 0,  // the link timed out
  Closed = 1,
  Refused = 2,
  HostLeft = 3,
  MatchClosed = 4,
  Kicked = 5,
  ProtocolError = 6,
  HandshakeTimeout = 7,
  HostAbsent = 8,
  RelayShutdown = 9,
};

// The reason texts transports report ("closed", "refused", "timeout", ...).
const char* RelayCloseReasonText(RelayCloseReason reason);
RelayCloseReason RelayCloseReasonFromCode(uint32_t code);

using RelayChallenge = std::array<uint8_t, kRelayChallengeBytes>;
using RelayProofBytes = std::array<uint8_t, kRelayProofBytes>;

struct RelayHello {
  uint8_t version = kRelayProtocolVersion;
  uint64_t networkId = 0;
  uint64_t nodeId = 0;
  RelayProofBytes proof{};
};

// A frame read without copying its payload; `payload` views the input.
struct RelayFrame {
  RelayFrameKind kind = RelayFrameKind::Data;
  uint32_t connection = 0;
  RelayCloseReason reason = RelayCloseReason::Unknown;
  std::span<const uint8_t> payload;
};

class RelayProtocol {
 public:
  static std::vector<uint8_t> EncodeKnock();
  static bool IsKnock(std::span<const uint8_t> datagram);
  static std::vector<uint8_t> EncodeChallenge(const RelayChallenge& challenge);
  static std::optional<RelayChallenge> DecodeChallenge(std::span<const uint8_t> datagram);
  static uint32_t ConnectData(const RelayChallenge& challenge);

  static std::vector<uint8_t> EncodeHello(const RelayHello& hello);
  static std::optional<RelayHello> DecodeHello(std::span<const uint8_t> frame);
  static std::vector<uint8_t> EncodeControl(RelayFrameKind kind);  // Welcome
  static std::vector<uint8_t> EncodeConnectionFrame(RelayFrameKind kind,
                                                    uint32_t connection);  // PeerJoined, Kick
  static std::vector<uint8_t> EncodePeerLeft(uint32_t connection, RelayCloseReason reason);
  // Data frames: the header, then the payload copied after it.
  static std::vector<uint8_t> EncodeClientData(std::span<const uint8_t> payload);
  static std::vector<uint8_t> EncodeHostData(uint32_t connection, std::span<const uint8_t> payload);
  static void WriteHostDataHeader(uint8_t* out, uint32_t connection);

  // Frames as the host sees them (from the relay) or as the relay sees them from a host: Data
  // carries a connection. Null when the frame is malformed.
  static std::optional<RelayFrame> DecodeHostSide(std::span<const uint8_t> frame);
  // Frames as a client sees them from the relay, or as the relay sees them from a client.
  static std::optional<RelayFrame> DecodeClientSide(std::span<const uint8_t> frame);
};

}  // namespace platform::net
