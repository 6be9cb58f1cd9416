/*
 * Runs a program as a child with a pipe as its input and a file as its output. Commands go down
 * the pipe with Send, and WaitForOutput polls the file for the answer. The run is over after Kill
 * or Finish, which reap the child through WaitFor and set m_pid to -1, so a later call does not
 * signal a process that has taken over the number.
 */
#include "support/headless_run.h"

#include "support/child_wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

HeadlessRun::HeadlessRun(const std::string& binary, std::string outputPath, const std::string& args)
    : m_out(std::move(outputPath)) {
    int fds[2];
    // With O_CLOEXEC the started program keeps only its copy of the read end on descriptor 0. If
    // it also held the write end, closing m_input would never give it end of input.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(fds[0], 0);
        int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (args.empty())
            ::execl(binary.c_str(), binary.c_str(), "--headless", nullptr);
        else
            ::execl(binary.c_str(), binary.c_str(), "--headless", args.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(fds[0]);
    // After a failed fork m_input stays -1, so Started() and Send() report false.
    if (m_pid < 0)
        ::close(fds[1]);
    else
        m_input = fds[1];
}

HeadlessRun::~HeadlessRun() {
    // Killing comes before the pipe is closed; the other order would let the program see end of
    // input and begin a clean close.
    if (m_pid > 0)
        Kill();
    if (m_input >= 0)
        ::close(m_input);
}

bool HeadlessRun::Send(const std::string& lines) const {
    if (m_input < 0)
        return false;
    // A program that has ended must not end the test with SIGPIPE.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    bool ok = ::write(m_input, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    ::sigaction(SIGPIPE, &old, nullptr);
    return ok;
}

bool HeadlessRun::WaitForOutput(const std::string& text) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
        // The whole file is read again each round, so text that arrives in two writes is still
        // found.
        if (Output().find(text) != std::string::npos)
            return true;
        // Ended (left to be reaped by Kill or Finish): what it printed is all there is.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == m_pid)
            return Output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int HeadlessRun::Kill() {
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGKILL);
    int status = WaitFor(m_pid, 30);
    m_pid = -1;
    return status;
}

int HeadlessRun::Finish() {
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
    if (m_pid <= 0)
        return -1;
    int status = WaitFor(m_pid, 60);
    m_pid = -1;
    return status;
}

std::string HeadlessRun::Output() const {
    std::string text;
    if (FILE* f = std::fopen(m_out.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}
