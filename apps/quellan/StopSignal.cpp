/*
 * The handler only stores the signal's number in a sig_atomic_t, which the frame loop polls; a
 * later signal overwrites an earlier one.
 */
#include "StopSignal.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t received = 0;

void Remember(int signal) { received = signal; }
}  // namespace

void StopSignal::Install() {
  struct sigaction action {};
  action.sa_handler = Remember;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal::Received() { return received; }
