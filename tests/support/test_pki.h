// A certificate authority made by the test, for the loopback TLS server: a root, an
// intermediate below it, and server certificates good and bad.
//
//   TestPki pki;
//   TlsIdentity good = pki.Server({});                       // 127.0.0.1 and localhost
//   TlsIdentity old = pki.Server({.notAfterDays = -1});      // expired yesterday
//   env.WriteFile(env.HostPath("\\ca.pem"), pki.RootPem());  // the authority to trust
//
// Keys are P-256, so making them is quick.
#pragma once
#include <string>
#include <vector>

// What a TLS server presents: its certificate chain (leaf first) and its key, PEM.
struct TlsIdentity {
    std::string chainPem;
    std::string keyPem;
};

struct ServerCertOptions {
    // Subject alternative names ("IP:127.0.0.1", "DNS:localhost", ...).
    std::vector<std::string> names = {"IP:127.0.0.1", "DNS:localhost"};
    // Validity relative to now, in days.
    int notBeforeDays = -1;
    int notAfterDays = 30;
    // Who signs the leaf.
    enum class Signer { Root, Intermediate, Self } signer = Signer::Root;
    // With the intermediate as signer: whether the server sends the intermediate too
    // (without it the chain is cut short).
    bool sendIntermediate = true;
};

class TestPki {
  public:
    TestPki();
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    // The root authority's certificate, PEM: what the browser is told to trust.
    const std::string& RootPem() const { return m_rootPem; }
    TlsIdentity Server(const ServerCertOptions& options);

  private:
    struct Authority;
    Authority* m_root;
    Authority* m_intermediate;
    std::string m_rootPem;
};
