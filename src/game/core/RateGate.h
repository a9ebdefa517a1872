#pragma once
// RateGate: a bucket of `burst` requests that refills one request per `interval` seconds of game
// time. A request passes when a whole one is in the bucket. The host keeps one per client and
// kind of request (attacks, chat) to hold them to a cadence while jitter may still bunch them.
namespace quellan {

class RateGate {
 public:
  RateGate(float interval, float burst) : interval_(interval), burst_(burst), tokens_(burst) {}

  // Takes one request at time `now` (seconds, never decreasing); false when it comes too soon.
  bool Pass(float now);

 private:
  float interval_;
  float burst_;
  float tokens_;
  float last_ = 0;
  bool started_ = false;
};

}  // namespace quellan
