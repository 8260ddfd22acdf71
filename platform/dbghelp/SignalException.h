#pragma once
// A fatal signal described as the platform describes an exception: its
// exception record and the register context of the interrupted thread.

#include "platform/dbghelp/Exception.h"

#include <signal.h>
#include <ucontext.h>

namespace veyra::platform {

// The general, segment, x87 and SSE registers of the interrupted code.
void ContextFromSignal(const ucontext_t& signalContext, CONTEXT& context);

// Writes a context back, so that the thread resumes with it.
void ContextToSignal(const CONTEXT& context, ucontext_t& signalContext);

// The exception code, flags, address and parameters of a fatal signal.
// signalContext is the one context was taken from.
void RecordFromSignal(int signal, const siginfo_t& info, const ucontext_t& signalContext,
                      const CONTEXT& context, EXCEPTION_RECORD& record);

// The signal an exception code stands for (SIGABRT for codes no fault gives).
int SignalOfException(DWORD exceptionCode);

}  // namespace veyra::platform
