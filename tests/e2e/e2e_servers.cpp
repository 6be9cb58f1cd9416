#include "e2e/e2e_servers.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "e2e/e2e_process.h"

namespace {
// Falls back to "nobody" when the user id has no account entry.
std::string UserName() {
    passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "nobody";
}

// The server block: the site's behaviour lives here (see e2e_site.cpp for its files).
std::string NginxConfig(const std::string& dir, const std::string& root, int port) {
    std::ostringstream c;
    c << "load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;\n"
      << "daemon off;\nmaster_process on;\nworker_processes 1;\n"
      << (getuid() == 0 ? "user " + UserName() + ";\n" : "") << "pid " << dir << "/nginx.pid;\n"
      << "error_log " << dir << "/error.log info;\n"
      << "events { worker_connections 64; }\n"
      << "http {\n"
      << "  include /etc/nginx/mime.types;\n  default_type application/octet-stream;\n"
      << "  client_body_temp_path " << dir << "/tmp/body;\n"
      << "  proxy_temp_path " << dir << "/tmp/proxy;\n"
      << "  fastcgi_temp_path " << dir << "/tmp/fastcgi;\n"
      << "  uwsgi_temp_path " << dir << "/tmp/uwsgi;\n"
      << "  scgi_temp_path " << dir
      << "/tmp/scgi;\n"
      // Tab-separated: the request line's parts, status, and the headers that matter.
      << "  log_format e2e escape=json '$request_method\\t$request_uri\\t$server_protocol\\t"
         "$status\\t$http_cookie\\t$http_authorization\\t$http_if_modified_since\\t"
         "$http_if_none_match\\t$http_user_agent\\t$content_type\\t$request_body\\t"
         "$body_bytes_sent\\t$http_via\\t$sent_http_transfer_encoding';\n"
      << "  access_log " << dir
      << "/access.log e2e;\n"
      // The browser asks with the time it stored its copy: "before" answers 304 for a
      // copy stored after the file last changed (nginx matches exact dates by default).
      << "  if_modified_since before;\n"
      << "  keepalive_timeout 5;\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << port << ";\n    server_name localhost;\n"
      << "    root " << root << ";\n"
      << "    location = /moved.html { return 301 /two.html; }\n"
      << "    location = /found.html { return 302 /three.html; }\n"
      << "    location /private/ {\n      auth_basic \"Lark Nest\";\n"
      << "      auth_basic_user_file " << dir << "/htpasswd;\n    }\n"
      << "    location = /cookies.html {\n"
      << "      add_header Set-Cookie \"lark_session=s1; Path=/\";\n"
      << "      add_header Set-Cookie \"lark_keep=p1; Path=/; Max-Age=86400; "
         "Expires=Fri, 01 Jan 2038 00:00:00 GMT\";\n    }\n"
      << "    location ~ \\.shtml$ { ssi on; }\n"
      << "    location = /big.html { limit_rate 400k; }\n"
      << "    location = /posted.html {\n      echo_read_request_body;\n"
      << "      default_type text/html;\n"
      << "      echo '<html><body><h1>Posted</h1><div "
         "style=\"background-color:#20A0A0;width:300px;height:40px\">&nbsp;</div><p "
         "id=posted>$request_body</p>"
         "</body></html>';\n    }\n"
      // A form's action without a dot or a final slash: "/post/" is not it.
      << "    location = /post {\n      echo_read_request_body;\n"
      << "      default_type text/html;\n"
      << "      echo '<html><body><p id=sent>Sent $request_body</p>"
         "<p><a href=\"daily.html\">Again</a></p></body></html>';\n    }\n"
      << "    location /packed/ {\n      gzip on;\n      gzip_min_length 1;\n"
      << "      gzip_types text/plain;\n    }\n"
      << "  }\n}\n";
    return c.str();
}
} // namespace

// "tmp" must exist beforehand, because nginx creates only the last folder of each temporary path.
Nginx::Nginx(const std::string& dir) : m_dir(dir), m_root(dir + "/site") {
    std::filesystem::create_directories(m_root);
    std::filesystem::create_directories(dir + "/tmp");
}

Nginx::~Nginx() {
    Stop();
}

// The port is chosen once and kept, so after Stop and Start the addresses already handed out by
// Url still lead to the server. On false the process may still be running; Stop or the destructor
// ends it.
bool Nginx::Start() {
    if (m_port == 0)
        m_port = FreeLoopbackPort();
    WriteWholeFile(m_dir + "/nginx.conf", NginxConfig(m_dir, m_root, m_port));
    m_pid = SpawnProcess(
        {"/usr/sbin/nginx", "-p", m_dir, "-c", m_dir + "/nginx.conf", "-e", m_dir + "/error.log"},
        {}, m_dir + "/nginx.out");
    return m_pid > 0 && WaitForListener(m_pid, m_port, 10);
}

// Can be called repeatedly: once the id is -1 there is nothing left to end.
void Nginx::Stop() {
    if (m_pid > 0)
        EndProcess(m_pid, 10);
    m_pid = -1;
}

// `path` comes without a leading slash, unlike the one LogFor takes.
std::string Nginx::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

// nginx logs a request when it is finished, so one still being sent isn't in the answer yet.
std::vector<AccessEntry> Nginx::Log() const {
    std::vector<AccessEntry> out;
    std::istringstream in(ReadWholeFile(m_dir + "/access.log"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t start = 0;
        // Empty columns are kept, so later ones don't shift: "GET", "/x", "" and "200" stay four
        // fields.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        // A short line is filled up with empty strings, so the fourteen accesses below stay in
        // range.
        f.resize(14);
        out.push_back(AccessEntry{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10],
                                  f[11], f[12], f[13]});
    }
    return out;
}

// `path` starts with a slash and must match whole: "/result.html" finds "/result.html?q=lark".
// Without a "?", find gives npos and substr takes the full address. It is compared as the client
// sent it, percent signs included.
std::vector<AccessEntry> Nginx::LogFor(const std::string& path) const {
    std::vector<AccessEntry> out;
    for (const AccessEntry& e : Log())
        if (e.uri.substr(0, e.uri.find('?')) == path)
            out.push_back(e);
    return out;
}

std::string Nginx::ErrorLog() const {
    return ReadWholeFile(m_dir + "/error.log");
}

Tinyproxy::Tinyproxy(const std::string& dir) : m_dir(dir) {
    std::filesystem::create_directories(dir);
}

Tinyproxy::~Tinyproxy() {
    Stop();
}

// Takes a new port on each start, unlike Nginx, so Port has to be read again after a restart.
bool Tinyproxy::Start() {
    // The Connection dialog takes ports up to 9999.
    m_port = FreeLoopbackPortIn(2000, 9999);
    std::ostringstream c;
    // Changing to another user or group needs root, so these lines are left out otherwise.
    if (getuid() == 0)
        c << "User " << UserName() << "\nGroup root\n";
    c << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\n"
      << "LogFile \"" << m_dir << "/tinyproxy.log\"\nLogLevel Info\n"
      << "PidFile \"" << m_dir << "/tinyproxy.pid\"\nMaxClients 20\n"
      << "Allow 127.0.0.1\nViaProxyName \"tinyproxy\"\n"
      // Only loopback servers are ever reached through it.
      << "ConnectPort 1\n";
    WriteWholeFile(m_dir + "/tinyproxy.conf", c.str());
    // "-d" keeps tinyproxy in the foreground, so the id stays valid for Stop.
    m_pid = SpawnProcess({"/usr/bin/tinyproxy", "-d", "-c", m_dir + "/tinyproxy.conf"}, {},
                         m_dir + "/tinyproxy.out");
    return m_pid > 0 && WaitForListener(m_pid, m_port, 10);
}

// Waits up to 10 seconds for a normal end before EndProcess turns to SIGKILL.
void Tinyproxy::Stop() {
    if (m_pid > 0)
        EndProcess(m_pid, 10);
    m_pid = -1;
}

std::string Tinyproxy::Log() const {
    return ReadWholeFile(m_dir + "/tinyproxy.log");
}
