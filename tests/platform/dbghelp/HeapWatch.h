#pragma once
// The heap of a crash test program, watched. Every allocation and release goes
// to glibc's allocator through one lock of this program, which stands for the
// allocator's own lock: a crash can interrupt code that holds it, and a crash
// path that then used the heap would wait for it for ever. Linked into the
// crash programs of the plain build only: the sanitizers own the heap in theirs.

namespace veyra::test {

// The exit code of a program whose crash path used the heap while watched.
inline constexpr int kHeapUsedWhileCrashing = 86;

// From now on any allocation or release ends the process at once with
// kHeapUsedWhileCrashing (and a line on standard error).
void WatchHeap();

// The next allocation faults, a null write, while it holds the heap's lock.
void FaultInNextAllocation();

// Starts a thread that takes the heap's lock and keeps it for ever; returns
// once the lock is taken.
void HoldHeapLockOnAnotherThread();

}  // namespace veyra::test
