#pragma once
// A peer that speaks raw frames to a TestSession's host: it connects the way clients do, passes the
// connection check with a real client's bytes when asked to, and sends whatever a test builds.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/NetFrame.h"
#include "platform/net/Transport.h"
#include "support/TestSession.h"

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// Whole frames (header included) the peer sent so far; a client's connection check comes first.
inline std::vector<Bytes> SentFramesOf(TestSession& session, platform::World& peer) {
  std::vector<Bytes> frames;
  for (const auto& packet : session.Tap(peer).Sent()) {
    platform::net::FrameCursor cursor(packet.data);
    platform::net::FrameView view;
    while (cursor.Next(view)) {
      const uint8_t* start = view.body.data() - platform::net::kFrameHeaderSize;
      frames.emplace_back(start, view.body.data() + view.body.size());
    }
  }
  return frames;
}

inline Bytes Framed(uint16_t type, const Bytes& body) {
  Bytes frame = {static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8),
                 static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

struct RawPeer {
  std::unique_ptr<platform::net::Transport> transport;
  bool connected = false;
  bool gone = false;
  void Poll() {
    std::vector<platform::net::TransportEvent> events;
    transport->Poll(events);
    for (const auto& event : events) {
      if (event.type == platform::net::TransportEvent::Type::Connected) connected = true;
      if (event.type == platform::net::TransportEvent::Type::Disconnected) gone = true;
    }
  }
  void Send(const Bytes& packet) {
    transport->Send(0, platform::net::TransportChannel::ReliableOrdered, packet);
    transport->Flush();
  }
};

// Connects `peer` and sends `hello` (a real client's connection check) once connected.
inline bool Join(TestSession& session, RawPeer& peer, const Bytes& hello) {
  peer.transport = session.RawConnection();
  for (int i = 0; i < 200 && !peer.connected && !peer.gone; ++i) {
    peer.Poll();
    session.Step();
  }
  if (!peer.connected) return false;
  peer.Send(hello);
  return true;
}

}  // namespace testing_support
