/*
 * Collects frame costs over a window of at least the interval, then logs one line and starts the
 * next window. FrameDone keeps the byte counters' values from the window's start, so the rates
 * come from differences and traffic before the window is left out.
 */
#include "HostStatus.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetworkSession.h"

namespace {

// The value below which `fraction` of the sorted samples lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double fraction) {
  // With five samples the median rank is ceil(2.5) = 3, which is index 2. The clamp keeps a rank
  // of 0 from wrapping below the first index.
  if (sorted.empty()) return 0;
  const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// A connection without a player object is not counted.
int Players(const platform::net::NetworkSession& session) {
  int players = 0;
  for (platform::net::ConnectionId connection : session.Connections())
    if (session.PlayerObject(connection)) ++players;
  return players;
}

// Two decimals are plenty for milliseconds.
std::string Milliseconds(double value) {
  // 16.6667 becomes 1666.67, rounds to 1667 and prints as 16.67.
  return platform::FormatFloat(static_cast<float>(std::round(value * 100) / 100));
}

}  // namespace

std::string HostStatus::Line(int players, double medianMs, double percentile99Ms, double bytesInPerSecond,
                             double bytesOutPerSecond) {
  return platform::Cat("Host status: ", players, " players, frame ", Milliseconds(medianMs), " ms median, ",
                       Milliseconds(percentile99Ms), " ms 99th percentile, ",
                       static_cast<int64_t>(std::llround(bytesInPerSecond)), " B/s in, ",
                       static_cast<int64_t>(std::llround(bytesOutPerSecond)), " B/s out");
}

void HostStatus::FrameDone(platform::World& world, double frameSeconds, double now) {
  const platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  // A negative start marks that no window is open yet; the first frame opens it.
  if (windowStart_ < 0) {
    windowStart_ = now;
    receivedAtStart_ = session.Stats().bytesReceived;
    sentAtStart_ = session.Stats().bytesSent;
  }
  frameMs_.push_back(frameSeconds * 1000);
  const double elapsed = now - windowStart_;
  if (elapsed < interval_) return;
  std::sort(frameMs_.begin(), frameMs_.end());
  const auto& stats = session.Stats();
  // Dividing by the real elapsed time keeps the rates right when a frame overruns the interval.
  platform::Log::Info(Line(Players(session), Percentile(frameMs_, 0.5), Percentile(frameMs_, 0.99),
                           static_cast<double>(stats.bytesReceived - receivedAtStart_) / elapsed,
                           static_cast<double>(stats.bytesSent - sentAtStart_) / elapsed));
  frameMs_.clear();
  windowStart_ = now;
  receivedAtStart_ = stats.bytesReceived;
  sentAtStart_ = stats.bytesSent;
}
