/*
 * Builds throwaway X.509 certificates in memory and hands them out as PEM text. A CA comes first;
 * its PEM pair is then passed back in to issue a server certificate, so it is parsed again at that
 * point rather than kept as OpenSSL objects. OpenSSL steps that are checked turn a failure into an
 * exception. Text can also be written to a per-process folder where a path is needed.
 */
#include "tests/engine/net/test_certs.h"

#include <filesystem>
#include <fstream>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <unistd.h>

namespace net_test {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// The memory BIO owns the bytes that data points to, so they are copied into the string before the
// BIO is freed. The callback takes void* so that certificates and keys can share this routine.
std::string pem_of(int (*write)(BIO*, void*), void* object) {
    BIO* bio = BIO_new(BIO_s_mem());
    check(bio && write(bio, object) == 1, "PEM write");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string out(data, size_t(size));
    BIO_free(bio);
    return out;
}

std::string cert_pem(X509* cert) {
    return pem_of([](BIO* b, void* c) { return PEM_write_bio_X509(b, static_cast<X509*>(c)); }, cert);
}

std::string key_pem(EVP_PKEY* key) {
    return pem_of(
        [](BIO* b, void* k) {
            return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr,
                                            nullptr);
        },
        key);
}

// The context names both certificates because some values are computed from them: "hash" from the
// subject's public key, "keyid:always" from the issuer's key identifier. A self-signed certificate
// is passed as both. Its public key must already be set by then.
void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext && X509_add_ext(cert, ext, -1) == 1, "extension");
    X509_EXTENSION_free(ext);
}

X509* new_cert(EVP_PKEY* key, const std::string& common_name) {
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    check(cert && X509_set_version(cert, 2) == 1, "version");
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // With the top bit clear the serial fits 16 bytes as a signed DER integer: a first byte of
    // 0xff becomes 0x7f. Left set, it would need a leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)), "serial");
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
    check(X509_set_pubkey(cert, key) == 1, "public key");
    return cert;
}

} // namespace

TestCert make_ca(const std::string& common_name) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key, "key");
    X509* cert = new_cert(key, common_name);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    add_ext(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(cert, cert, NID_subject_key_identifier, "hash");
    check(X509_sign(cert, key, EVP_sha256()) > 0, "sign");
    TestCert out{cert_pem(cert), key_pem(key)};
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

TestCert make_server_cert(const TestCert& issuer, const std::string& common_name,
                          const std::string& alt_names) {
    BIO* cbio = BIO_new_mem_buf(issuer.cert_pem.data(), int(issuer.cert_pem.size()));
    X509* ca = PEM_read_bio_X509(cbio, nullptr, nullptr, nullptr);
    BIO_free(cbio);
    BIO* kbio = BIO_new_mem_buf(issuer.key_pem.data(), int(issuer.key_pem.size()));
    EVP_PKEY* ca_key = PEM_read_bio_PrivateKey(kbio, nullptr, nullptr, nullptr);
    BIO_free(kbio);
    check(ca && ca_key, "issuer");

    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key, "key");
    X509* cert = new_cert(key, common_name);
    X509_set_issuer_name(cert, X509_get_subject_name(ca));
    add_ext(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert, ca, NID_key_usage, "critical,digitalSignature");
    add_ext(cert, ca, NID_ext_key_usage, "serverAuth");
    add_ext(cert, ca, NID_subject_alt_name, alt_names.c_str());
    // Copies the key identifier that make_ca put into the CA; an issuer without one makes this
    // step fail.
    add_ext(cert, ca, NID_authority_key_identifier, "keyid:always");
    // Signed with the CA's key, not its own, and last, because the signature covers the extensions
    // added above.
    check(X509_sign(cert, ca_key, EVP_sha256()) > 0, "sign");
    TestCert out{cert_pem(cert), key_pem(key)};
    X509_free(cert);
    EVP_PKEY_free(key);
    X509_free(ca);
    EVP_PKEY_free(ca_key);
    return out;
}

namespace {

// Removed again when the test process exits.
struct TempDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvel-net-test-" + std::to_string(getpid()));
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

std::string write_temp_file(const std::string& name, const std::string& text) {
    // Made on the first call and shared by later ones, so a repeated name overwrites the earlier
    // file.
    static const TempDir dir;
    const auto path = dir.path / name;
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path.string();
}

} // namespace net_test
