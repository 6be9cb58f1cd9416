// The test certificate authority on libssl.
#include "support/test_pki.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>

namespace {

// Shared by every TestPki in the process, so no two certificates of one run get the same serial
// number, even when made on different threads.
std::atomic<long> g_serial{1000};

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("EC key generation failed");
    return key;
}

// The memory BIO owns the bytes that `data` points to, so they are copied into the string before
// BIO_free.
std::string CertPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string KeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// The context gives OpenSSL the two certificates that computed values draw on: "hash" reads the
// subject's public key and "keyid" the issuer's key identifier. Both must therefore be in place
// before the call. X509_add_ext stores a copy, so the extension is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        throw std::runtime_error("bad certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `subject` with `key`, signed by `issuerKey` (`issuer` null: by
// itself).
X509* MakeCert(const std::string& subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
               bool ca, const std::vector<std::string>& names, int notBeforeDays,
               int notAfterDays) {
    X509* cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), g_serial++);
    // Both offsets are days from now, so -1 and 30 give a certificate valid since yesterday, while
    // a notAfterDays of -1 gives one that has already expired.
    X509_time_adj_ex(X509_getm_notBefore(cert), notBeforeDays, 0, nullptr);
    X509_time_adj_ex(X509_getm_notAfter(cert), notAfterDays, 0, nullptr);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Wavelark tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    // The order matters for a self-signed certificate: there the signer is the certificate itself,
    // and "keyid:always" fails unless the subject key identifier has already been added.
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    if (ca) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
        AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        std::string san;
        for (const std::string& n : names)
            san += (san.empty() ? "" : ",") + n;
        if (!san.empty())
            AddExtension(cert, signer, NID_subject_alt_name, san);
    }
    // Signing comes last because the signature covers all fields and extensions set above; a later
    // change would invalidate it.
    if (!X509_sign(cert, issuerKey, EVP_sha256()))
        throw std::runtime_error("signing failed");
    return cert;
}

} // namespace

// Owns one key and its certificate. Both free functions accept null, so an Authority that is only
// partly filled can be deleted too.
struct TestPki::Authority {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~Authority() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// The root must be complete first, since its key signs the intermediate and its subject becomes
// the intermediate's issuer. Both are valid from two days ago to 60 days ahead, which encloses the
// default leaf period of -1 to 30 days.
TestPki::TestPki() : m_root(new Authority), m_intermediate(new Authority) {
    m_root->key = NewKey();
    m_root->cert =
        MakeCert("Wavelark Test Root", m_root->key, nullptr, m_root->key, true, {}, -2, 60);
    m_intermediate->key = NewKey();
    m_intermediate->cert = MakeCert("Wavelark Test Intermediate", m_intermediate->key, m_root->cert,
                                    m_root->key, true, {}, -2, 60);
    m_rootPem = CertPem(m_root->cert);
}

TestPki::~TestPki() {
    delete m_intermediate;
    delete m_root;
}

TlsIdentity TestPki::Server(const ServerCertOptions& o) {
    EVP_PKEY* key = NewKey();
    using Signer = ServerCertOptions::Signer;
    // A null authority stands for a self-signed leaf: MakeCert then gets no issuer and the leaf's
    // own key to sign with.
    Authority* by = o.signer == Signer::Root           ? m_root
                    : o.signer == Signer::Intermediate ? m_intermediate
                                                       : nullptr;
    X509* cert = MakeCert("Wavelark test server", key, by ? by->cert : nullptr, by ? by->key : key,
                          false, o.names, o.notBeforeDays, o.notAfterDays);
    TlsIdentity id;
    id.chainPem = CertPem(cert);
    // The leaf stays first in the chain, as the server reads it in that order. The root is never
    // appended, so a client has to hold it already.
    if (o.signer == Signer::Intermediate && o.sendIntermediate)
        id.chainPem += CertPem(m_intermediate->cert);
    id.keyPem = KeyPem(key);
    // The identity holds PEM copies, so the OpenSSL objects can go.
    X509_free(cert);
    EVP_PKEY_free(key);
    return id;
}
