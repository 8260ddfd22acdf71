#pragma once
// Ending a stream from outside: Ctrl-C (SIGINT) or SIGTERM asks the frame
// server to stop after the frame in hand, so that the run still ends with its
// summary, its output file and its snapshot. A second signal ends the program
// at once, as it would without this.

namespace veyra::frameserver {

// From now on the two signals ask for a stop instead of ending the program.
void StopOnInterrupt();

// The signal that asked for a stop, or 0 while none has.
int StopRequested();

// "SIGINT", "SIGTERM" or "signal N".
const char* SignalName(int signal);

}  // namespace veyra::frameserver
