// Waiting, bounded, for a child process the test started.
#pragma once
#include <sys/types.h>

// Waits up to `seconds` for the child; its wait status, or -1 when it had not ended
// (it is then killed and reaped, so no test leaves a process behind).
int WaitFor(pid_t pid, double seconds);
// Waits up to `seconds` until process `pid` catches `signal` with a handler of its own
// (its start has got that far: a signal sent now is handled, not fatal); false when it
// did not, or the process ended.
bool WaitUntilCatching(pid_t pid, int signal, double seconds);
