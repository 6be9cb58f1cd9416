// Waiting, bounded, for a child process the test started.
#pragma once
#include <sys/types.h>

// Waits up to `seconds` for the child; its wait status, or -1 when it had not ended
// (it is then killed and reaped, so no test leaves a process behind).
int WaitFor(pid_t pid, double seconds);
