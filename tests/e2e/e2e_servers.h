// nginx and tinyproxy from Debian, started as plain processes on free loopback ports with
// their configuration, logs and document root in a temporary folder; ended by process id.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// One line of nginx's access log, in the suite's own log format.
struct AccessEntry {
    std::string method, uri, protocol, status, cookie, authorization, ifModifiedSince, ifNoneMatch,
        userAgent, contentType, requestBody, bytesSent, via, transferEncoding;
};

class Nginx {
  public:
    // `dir`: a folder of its own; the site's files go below Root().
    explicit Nginx(const std::string& dir);
    ~Nginx();
    bool Start(); // on a free port, waits until it accepts connections
    void Stop();  // by its process id; waits until it has ended
    int Port() const { return m_port; }
    const std::string& Root() const { return m_root; }
    std::string Url(const std::string& path) const; // http://127.0.0.1:PORT/path
    std::vector<AccessEntry> Log() const;
    // Entries for one path (the query part excluded), in order.
    std::vector<AccessEntry> LogFor(const std::string& path) const;
    std::string ErrorLog() const;

  private:
    std::string m_dir, m_root;
    int m_port = 0;
    pid_t m_pid = -1;
};

class Tinyproxy {
  public:
    explicit Tinyproxy(const std::string& dir);
    ~Tinyproxy();
    bool Start();
    void Stop();
    int Port() const { return m_port; }
    std::string Log() const;

  private:
    std::string m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};
