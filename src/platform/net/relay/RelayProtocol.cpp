#include "platform/net/relay/RelayProtocol.h"

#include <algorithm>
#include <cstring>

namespace platform::net {
namespace {

void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU64(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetU32(const uint8_t* in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{in[i]} << (8 * i);
  return value;
}

uint64_t GetU64(const uint8_t* in) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t{in[i]} << (8 * i);
  return value;
}

}  // namespace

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

RelayCloseReason RelayCloseReasonFromCode(uint32_t code) {
  if (code > static_cast<uint32_t>(RelayCloseReason::RelayShutdown)) return RelayCloseReason::Closed;
  return static_cast<RelayCloseReason>(code);
}

std::vector<uint8_t> RelayProtocol::EncodeHello(const RelayHello& hello) {
  std::vector<uint8_t> out;
  out.reserve(19 + hello.token.size());
  out.push_back(static_cast<uint8_t>(RelayFrameKind::Hello));
  out.push_back(hello.version);
  PutU64(out, hello.networkId);
  PutU64(out, hello.nodeId);
  const size_t length = std::min(hello.token.size(), kRelayMaxTokenBytes);
  out.push_back(static_cast<uint8_t>(length));
  out.insert(out.end(), hello.token.begin(), hello.token.begin() + static_cast<std::ptrdiff_t>(length));
  return out;
}

std::optional<RelayHello> RelayProtocol::DecodeHello(std::span<const uint8_t> frame) {
  constexpr size_t kFixed = 1 + 1 + 8 + 8 + 1;
  if (frame.size() < kFixed || frame[0] != static_cast<uint8_t>(RelayFrameKind::Hello)) return std::nullopt;
  RelayHello hello;
  hello.version = frame[1];
  hello.networkId = GetU64(frame.data() + 2);
  hello.nodeId = GetU64(frame.data() + 10);
  const size_t length = frame[18];
  if (length == 0 || length > kRelayMaxTokenBytes || frame.size() != kFixed + length) return std::nullopt;
  hello.token.assign(reinterpret_cast<const char*>(frame.data() + kFixed), length);
  return hello;
}

std::vector<uint8_t> RelayProtocol::EncodeControl(RelayFrameKind kind) {
  return {static_cast<uint8_t>(kind)};
}

std::vector<uint8_t> RelayProtocol::EncodeConnectionFrame(RelayFrameKind kind, uint32_t connection) {
  std::vector<uint8_t> out(5);
  out[0] = static_cast<uint8_t>(kind);
  PutU32(out.data() + 1, connection);
  return out;
}

std::vector<uint8_t> RelayProtocol::EncodePeerLeft(uint32_t connection, RelayCloseReason reason) {
  std::vector<uint8_t> out = EncodeConnectionFrame(RelayFrameKind::PeerLeft, connection);
  out.push_back(static_cast<uint8_t>(reason));
  return out;
}

std::vector<uint8_t> RelayProtocol::EncodeClientData(std::span<const uint8_t> payload) {
  std::vector<uint8_t> out(1 + payload.size());
  out[0] = static_cast<uint8_t>(RelayFrameKind::Data);
  if (!payload.empty()) std::memcpy(out.data() + 1, payload.data(), payload.size());
  return out;
}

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
      decoded.reason = RelayCloseReasonFromCode(frame[5]);
      return decoded;
    default:
      return std::nullopt;
  }
}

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
