#pragma once
// The registers of every thread of the process, for a dump: each other thread
// is asked through a signal to record its context and then to wait, so that
// its stack holds still while the dump copies it.

#include "platform/dbghelp/DumpWorkspace.h"

namespace veyra::platform::dump {

// Fills the thread table with the threads of the process (the calling one
// first, without a context: the caller knows its own) and the contexts of the
// others that answer within a second. Only one capture runs at a time.
void CaptureThreads(Workspace& workspace);

// Lets the captured threads go on.
void ReleaseThreads(Workspace& workspace);

}  // namespace veyra::platform::dump
