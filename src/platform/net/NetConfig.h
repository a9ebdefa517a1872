#pragma once
// A session's connection configuration and the limits outside input must respect. Logical
// channels index `channels`; every reliable one shares the transport's single ordered stream, so
// nothing sent reliably overtakes what was sent before it on any reliable channel.
#include <cstdint>
#include <vector>

#include "platform/net/Transport.h"

namespace platform::net {

enum class ChannelKind : int32_t { Reliable = 0, Unreliable = 1 };

struct NetConfig {
  // Channel 0 reliable sequenced, 1 unreliable sequenced (frequent state), 2 reliable.
  std::vector<ChannelKind> channels = {ChannelKind::Reliable, ChannelKind::Unreliable, ChannelKind::Reliable};
  uint32_t maxMessageSize = 65535;  // bytes after a frame's four header bytes (its length is 16 bits)
  uint32_t maxTextLength = 16 * 1024;
  uint32_t maxPacketSize = 256 * 1024;  // one batch of frames
  // Per connection, on the host: sustained rate and burst of frames and bytes a client may send.
  float floodMessagesPerSecond = 500;
  float floodMessageBurst = 1000;
  float floodBytesPerSecond = 128 * 1024;
  float floodByteBurst = 512 * 1024;
  int maxMalformedMessages = 16;  // a client that sends more is disconnected
  float handshakeSeconds = 10;    // a connection that has not passed the check by then is dropped
  // At most how often the host sends changed synchronised values; 0 sends them at the end of
  // every frame. A change after a quiet interval leaves at once. Messages (commands, calls, spawns,
  // custom messages) never wait: they leave at the end of the frame that queued them and take the
  // changed values along. 30 Hz is six times the rate at which characters publish their
  // positions and delays a value by one 60 Hz frame at most, while halving the datagrams (and
  // acknowledgements) a 60 Hz host sends each connection: their system calls are most of the
  // host's network time.
  float sendInterval = 1.0f / 30;
  uint32_t timeoutMilliseconds = 10000;

  TransportChannel TransportFor(int channel) const {
    const bool unreliable = channel >= 0 && channel < static_cast<int>(channels.size()) &&
                            channels[static_cast<size_t>(channel)] == ChannelKind::Unreliable;
    return unreliable ? TransportChannel::UnreliableSequenced : TransportChannel::ReliableOrdered;
  }
  bool HasChannel(int channel) const { return channel >= 0 && channel < static_cast<int>(channels.size()); }
};

}  // namespace platform::net
