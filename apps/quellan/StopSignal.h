#pragma once
// SIGINT and SIGTERM ask the game to stop cleanly instead of killing it: the frame loop reads the
// request between frames. Signals are process-wide, so this is too.
class StopSignal {
 public:
  static void Install();
  static int Received();  // the signal's number, 0 while none came
};
