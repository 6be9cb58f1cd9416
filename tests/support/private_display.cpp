#include "support/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

PrivateDisplay::PrivateDisplay(const char* geometry) {
    if (const char* d = std::getenv("DISPLAY")) {
        m_previous = d;
        m_hadPrevious = true;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 2); // the server's start-up warnings are not the test's output
        // -noreset: without it the server resets whenever its last client leaves (a
        // window search or a screen grab of the test's own), and a program that connects
        // during the reset is refused: "cannot open the display" on a busy machine.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry,
                 "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes its display number when it is ready; at most ten seconds.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (m_pid > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
        return;
    m_name = ":" + number;
    ::setenv("DISPLAY", m_name.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_hadPrevious)
        ::setenv("DISPLAY", m_previous.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}
