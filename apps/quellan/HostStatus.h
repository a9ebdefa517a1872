#pragma once
// The one-line status a headless host logs every interval: players, the median and 99th percentile
// of the frame cost, and the bytes per second its session received and sent.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class World;
}

class HostStatus {
 public:
  explicit HostStatus(double intervalSeconds) : interval_(intervalSeconds) {}

  // After each frame: what it cost and the real time now, both in seconds.
  void FrameDone(platform::World& world, double frameSeconds, double now);

  static std::string Line(int players, double medianMs, double percentile99Ms, double bytesInPerSecond,
                          double bytesOutPerSecond);

 private:
  double interval_;
  double windowStart_ = -1;
  uint64_t receivedAtStart_ = 0;
  uint64_t sentAtStart_ = 0;
  std::vector<double> frameMs_;
};
