// Certificates made at test time with OpenSSL's API (P-256 keys, valid for a day).
#pragma once

#include <string>

namespace net_test {

struct TestCert {
    std::string cert_pem;
    std::string key_pem;
};

// A self-signed certificate authority.
TestCert make_ca(const std::string& common_name);
// A server certificate issued by issuer, with subjectAltName entries such as
// "IP:127.0.0.1,DNS:localhost". It is not a CA and not self-signed.
TestCert make_server_cert(const TestCert& issuer, const std::string& common_name,
                          const std::string& alt_names);

// Writes text to a new file in a folder private to this test process; returns its path.
std::string write_temp_file(const std::string& name, const std::string& text);

} // namespace net_test
