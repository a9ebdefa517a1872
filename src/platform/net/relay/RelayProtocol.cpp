/*
 * Turns the relay's messages into byte vectors and back, without keeping any state between calls.
 * Each encoder returns a new buffer; each decoder checks length and leading bytes before it reads
 * further, and gives nullopt rather than a partial result. Knock and challenge are told apart by a
 * four-byte tag, later frames by their first byte. Data has two layouts that the bytes themselves
 * don't reveal, so the caller picks the decoder by which side of the relay the link serves.
 */
#include "platform/net/relay/RelayProtocol.h"

#include <algorithm>
#include <cstring>

namespace platform::net {
namespace {

// Shifts instead of copying memory, so the bytes come out the same on any machine: 0x01020304 is
// written 04 03 02 01. The caller provides four writable bytes.
void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU64(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetU32(const uint8_t* in) {
  uint32_t value = 0;
  // Widened before the shift: a plain uint8_t would become a signed int, and a byte of 0x80 or
  // more moved up by 24 would run into its sign bit.
  for (int i = 0; i < 4; ++i) value |= uint32_t{in[i]} << (8 * i);
  return value;
}

uint64_t GetU64(const uint8_t* in) {
  uint64_t value = 0;
  // Here the widening must be to 64 bits, since shifts reach 56 and an int has no such positions.
  for (int i = 0; i < 8; ++i) value |= uint64_t{in[i]} << (8 * i);
  return value;
}

}  // namespace

// Unknown and HandshakeTimeout share one text, so a text can't be mapped back to its reason. A
// value outside the enum falls past the switch to "closed".
const char* RelayCloseReasonText(RelayCloseReason reason) {
  switch (reason) {
    case RelayCloseReason::Unknown:
      return "timeout";
    case RelayCloseReason::Closed:
      return "closed";
    case RelayCloseReason::Refused:
      return "refused";
    case RelayCloseReason::HostLeft:
      return "host left";
    case RelayCloseReason::MatchClosed:
      return "match closed";
    case RelayCloseReason::Kicked:
      return "kicked";
    case RelayCloseReason::ProtocolError:
      return "protocol error";
    case RelayCloseReason::HandshakeTimeout:
      return "timeout";
    case RelayCloseReason::HostAbsent:
      return "host absent";
    case RelayCloseReason::RelayShutdown:
      return "relay shut down";
  }
  return "closed";
}

// Compares the full 32 bits before narrowing. Cast first, 256 would wrap to 0 and read as a
// timeout; this way it becomes Closed, as does 10, the first code past the last reason.
RelayCloseReason RelayCloseReasonFromCode(uint32_t code) {
  if (code > static_cast<uint32_t>(RelayCloseReason::RelayShutdown)) return RelayCloseReason::Closed;
  return static_cast<RelayCloseReason>(code);
}

namespace {

constexpr std::array<uint8_t, 4> kKnockTag = {'Q', 'R', 'L', 'K'};
constexpr std::array<uint8_t, 4> kChallengeTag = {'Q', 'R', 'L', 'C'};

// The size test comes first so that the comparison never reads past a short datagram.
bool StartsWith(std::span<const uint8_t> bytes, const std::array<uint8_t, 4>& tag) {
  return bytes.size() >= tag.size() && std::equal(tag.begin(), tag.end(), bytes.begin());
}

}  // namespace

std::vector<uint8_t> RelayProtocol::EncodeKnock() {
  std::vector<uint8_t> out(kRelayKnockBytes, 0);
  std::copy(kKnockTag.begin(), kKnockTag.end(), out.begin());
  out[kKnockTag.size()] = kRelayProtocolVersion;
  return out;
}

// The exact length is tested first, which makes reading the version byte at index 4 valid. A knock
// of another version is not recognised; the zero padding is not examined.
bool RelayProtocol::IsKnock(std::span<const uint8_t> datagram) {
  return datagram.size() == kRelayKnockBytes && StartsWith(datagram, kKnockTag) &&
         datagram[kKnockTag.size()] == kRelayProtocolVersion;
}

std::vector<uint8_t> RelayProtocol::EncodeChallenge(const RelayChallenge& challenge) {
  // Sized once and filled in place: growing the tag's vector made GCC 12 at -O3 see a bogus overflow.
  std::vector<uint8_t> out(kChallengeTag.size() + challenge.size());
  // The copy returns the position just after the tag, offset 4, where the challenge begins; the
  // whole datagram is 20 bytes.
  const auto afterTag = std::copy(kChallengeTag.begin(), kChallengeTag.end(), out.begin());
  std::copy(challenge.begin(), challenge.end(), afterTag);
  return out;
}

std::optional<RelayChallenge> RelayProtocol::DecodeChallenge(std::span<const uint8_t> datagram) {
  // Only exactly 20 bytes pass, so the copy below fills the array completely and can't overrun it.
  if (datagram.size() != kChallengeTag.size() + kRelayChallengeBytes || !StartsWith(datagram, kChallengeTag))
    return std::nullopt;
  RelayChallenge challenge;
  std::copy(datagram.begin() + kChallengeTag.size(), datagram.end(), challenge.begin());
  return challenge;
}

uint32_t RelayProtocol::ConnectData(const RelayChallenge& challenge) { return GetU32(challenge.data()); }

std::vector<uint8_t> RelayProtocol::EncodeHello(const RelayHello& hello) {
  std::vector<uint8_t> out;
  // 18 is kind, version and two 8-byte ids; with the proof the frame is 50 bytes, so the vector
  // never regrows.
  out.reserve(18 + kRelayProofBytes);
  out.push_back(static_cast<uint8_t>(RelayFrameKind::Hello));
  out.push_back(hello.version);
  PutU64(out, hello.networkId);
  PutU64(out, hello.nodeId);
  out.insert(out.end(), hello.proof.begin(), hello.proof.end());
  return out;
}

// Fields sit at fixed offsets: version 1, networkId 2, nodeId 10, proof 18 to the end. The version
// is returned as read, leaving its comparison to the caller.
std::optional<RelayHello> RelayProtocol::DecodeHello(std::span<const uint8_t> frame) {
  constexpr size_t kFixed = 1 + 1 + 8 + 8;
  if (frame.size() != kFixed + kRelayProofBytes || frame[0] != static_cast<uint8_t>(RelayFrameKind::Hello))
    return std::nullopt;
  RelayHello hello;
  hello.version = frame[1];
  hello.networkId = GetU64(frame.data() + 2);
  hello.nodeId = GetU64(frame.data() + 10);
  std::copy(frame.begin() + kFixed, frame.end(), hello.proof.begin());
  return hello;
}

std::vector<uint8_t> RelayProtocol::EncodeControl(RelayFrameKind kind) {
  return {static_cast<uint8_t>(kind)};
}

// Kind, then the connection from byte 1: a Kick of connection 258 is 06 02 01 00 00.
std::vector<uint8_t> RelayProtocol::EncodeConnectionFrame(RelayFrameKind kind, uint32_t connection) {
  std::vector<uint8_t> out(5);
  out[0] = static_cast<uint8_t>(kind);
  PutU32(out.data() + 1, connection);
  return out;
}

std::vector<uint8_t> RelayProtocol::EncodePeerLeft(uint32_t connection, RelayCloseReason reason) {
  std::vector<uint8_t> out = EncodeConnectionFrame(RelayFrameKind::PeerLeft, connection);
  // The reason lands at index 5, making the six bytes DecodeHostSide requires.
  out.push_back(static_cast<uint8_t>(reason));
  return out;
}

std::vector<uint8_t> RelayProtocol::EncodeClientData(std::span<const uint8_t> payload) {
  std::vector<uint8_t> out(1 + payload.size());
  out[0] = static_cast<uint8_t>(RelayFrameKind::Data);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!payload.empty()) std::memcpy(out.data() + 1, payload.data(), payload.size());
  return out;
}

// Writes kRelayHostDataHeaderBytes into the caller's buffer without checking its room, so a header
// can be placed before a payload without building a second vector.
void RelayProtocol::WriteHostDataHeader(uint8_t* out, uint32_t connection) {
  out[0] = static_cast<uint8_t>(RelayFrameKind::Data);
  PutU32(out + 1, connection);
}

std::vector<uint8_t> RelayProtocol::EncodeHostData(uint32_t connection, std::span<const uint8_t> payload) {
  std::vector<uint8_t> out(kRelayHostDataHeaderBytes + payload.size());
  WriteHostDataHeader(out.data(), connection);
  if (!payload.empty()) std::memcpy(out.data() + kRelayHostDataHeaderBytes, payload.data(), payload.size());
  return out;
}

// Serves both directions of a host's link, so PeerJoined and Kick both decode; whether the sender
// may use that kind is for the caller to judge. Hello is rejected here and has its own decoder.
std::optional<RelayFrame> RelayProtocol::DecodeHostSide(std::span<const uint8_t> frame) {
  if (frame.empty()) return std::nullopt;
  RelayFrame decoded;
  const uint8_t kind = frame[0];
  switch (static_cast<RelayFrameKind>(kind)) {
    case RelayFrameKind::Welcome:
      if (frame.size() != 1) return std::nullopt;
      decoded.kind = RelayFrameKind::Welcome;
      return decoded;
    case RelayFrameKind::Data:
      // A minimum, not an exact size: five bytes are a valid frame with an empty payload.
      if (frame.size() < kRelayHostDataHeaderBytes) return std::nullopt;
      decoded.kind = RelayFrameKind::Data;
      decoded.connection = GetU32(frame.data() + 1);
      decoded.payload = frame.subspan(kRelayHostDataHeaderBytes);
      return decoded;
    case RelayFrameKind::PeerJoined:
    case RelayFrameKind::Kick:
      if (frame.size() != 5) return std::nullopt;
      decoded.kind = static_cast<RelayFrameKind>(kind);
      decoded.connection = GetU32(frame.data() + 1);
      return decoded;
    case RelayFrameKind::PeerLeft:
      if (frame.size() != 6) return std::nullopt;
      decoded.kind = RelayFrameKind::PeerLeft;
      decoded.connection = GetU32(frame.data() + 1);
      // An unknown reason byte doesn't reject the frame; it reads as Closed, so the departure is
      // still reported.
      decoded.reason = RelayCloseReasonFromCode(frame[5]);
      return decoded;
    default:
      return std::nullopt;
  }
}

// Data has a one-byte header here and `connection` stays 0. The bytes 03 07 00 00 00 are a
// four-byte payload to this decoder, but an empty payload for connection 7 to DecodeHostSide.
std::optional<RelayFrame> RelayProtocol::DecodeClientSide(std::span<const uint8_t> frame) {
  if (frame.empty()) return std::nullopt;
  RelayFrame decoded;
  switch (static_cast<RelayFrameKind>(frame[0])) {
    case RelayFrameKind::Welcome:
      if (frame.size() != 1) return std::nullopt;
      decoded.kind = RelayFrameKind::Welcome;
      return decoded;
    case RelayFrameKind::Data:
      decoded.kind = RelayFrameKind::Data;
      decoded.payload = frame.subspan(1);
      return decoded;
    default:
      return std::nullopt;
  }
}

}  // namespace platform::net
