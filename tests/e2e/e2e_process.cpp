/*
 * Starts, watches and ends child processes, finds loopback ports for them, and reads and writes
 * their files. SpawnProcess hands out a process id that the caller owns and must pass to
 * EndProcess or WaitForExit, which also reap the child. The timed waits poll against the steady
 * clock, so changes of the system time don't affect them.
 */
#include "e2e/e2e_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// A program that can't be run still yields a valid id here: the failure shows up later as the
// child's exit code 127.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& logFile) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: its own process group, and told to end when the test ends (even one that
    // ctest stopped for taking too long), so that no server or display outlives it.
    setpgid(0, 0);
    // This setting survives execvp.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const std::string& e : env) {
        // Split at the first "=", so A=b=c sets A to "b=c".
        size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    int in = open("/dev/null", O_RDONLY);
    int out =
        open(logFile.empty() ? "/dev/null" : logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which stay alive until execvp replaces the
    // process.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
}

// The answer is the raw status: a child that exits with 3 gives 768. -1 also comes back when
// waitpid fails, for instance because the child was reaped before.
int WaitForExit(pid_t pid, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (r < 0 || std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The guard matters because kill treats 0 and negative ids as groups of processes, and -1 as every
// process it may signal. After SIGKILL the child gets 5 more seconds to be reaped.
int EndProcess(pid_t pid, double seconds) {
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    int status = WaitForExit(pid, seconds);
    if (status == -1) {
        kill(pid, SIGKILL);
        status = WaitForExit(pid, 5);
    }
    return status;
}

// `done` is tested before the clock, so it runs at least once even with 0 seconds, and once more
// after the last sleep. A slow `done` can overrun the limit.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

namespace {
// Port 0 lets the kernel choose, and getsockname reads back its choice. The socket is closed
// again, so the port is merely free at this moment and not reserved; a port in use gives -1.
int BindLoopback(int wanted) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(wanted));
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}
} // namespace

int FreeLoopbackPort() {
    return BindLoopback(0);
}

// Both ends of the range are included. Random picks make it less likely that tests running side by
// side try the same port; after 500 misses the answer is -1.
int FreeLoopbackPortIn(int low, int high) {
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 500; ++attempt) {
        int port = std::uniform_int_distribution<int>(low, high)(pick);
        if (BindLoopback(port) == port)
            return port;
    }
    return -1;
}

namespace {
// Makes a real connection and closes it without sending anything.
bool Accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}
} // namespace

bool WaitForPort(int port, double seconds) {
    return WaitUntil([port] { return Accepts(port); }, seconds);
}

bool WaitForListener(pid_t pid, int port, double seconds) {
    bool ended = false;
    WaitUntil(
        [&] {
            int status = 0;
            // This reaps a child that has ended, so its exit status is no longer available to a
            // later WaitForExit.
            ended = waitpid(pid, &status, WNOHANG) == pid;
            return ended || Accepts(port);
        },
        seconds);
    return !ended && Accepts(port);
}

// A file that is missing or can't be opened reads as an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// Output is read to its end before pclose, so a command that writes a lot doesn't block on a full
// pipe. `rc` is -1 when the shell couldn't be started or was ended by a signal.
std::string RunShell(const std::string& command, int* rc) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (rc)
            *rc = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    if (rc)
        *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A quote can't be escaped inside single quotes, so it closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
