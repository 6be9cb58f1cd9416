// Child processes of the end-to-end tests: started with their own environment, ended by
// their process ids, every wait bounded.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Starts argv[0] (looked up in PATH) with `env` (NAME=VALUE) added to this environment,
// standard output and error appended to `logFile` (or /dev/null), standard input from
// /dev/null. Answers the process id, or -1.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& logFile = "");

// Waits at most `seconds` for the child to end; answers its wait status, or -1 when it
// is still running.
int WaitForExit(pid_t pid, double seconds);

// SIGTERM, then SIGKILL after `seconds`; answers the wait status.
int EndProcess(pid_t pid, double seconds = 5);

// Polls `done` every 50 ms for at most `seconds`.
bool WaitUntil(const std::function<bool()>& done, double seconds);

// A loopback port that nothing listens on right now.
int FreeLoopbackPort();
// A free loopback port from `low` to `high` (for a dialog that takes only small numbers).
int FreeLoopbackPortIn(int low, int high);
// True once something accepts connections on 127.0.0.1:port (within `seconds`).
bool WaitForPort(int port, double seconds);
// The same, giving up at once when the process `pid` has ended.
bool WaitForListener(pid_t pid, int port, double seconds);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& contents);

// Runs a shell command line (the caller bounds it with `timeout`); answers its standard
// output, and the exit code in `rc`.
std::string RunShell(const std::string& command, int* rc = nullptr);
// Single quotes for the shell.
std::string ShellQuote(const std::string& text);
