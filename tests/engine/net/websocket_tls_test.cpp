// wss:// against certificates made for each test run.
#include "engine/net/websocket_client.h"
#include "tests/engine/net/net_test_util.h"
#include "tests/engine/net/test_certs.h"
#include "tests/engine/net/test_server.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

using engine::WebSocketClient;
using engine::WebSocketOptions;
using engine::WebSocketState;
using net_test::pump;
using net_test::pump_until_state;

namespace {

// Takes its argument by value and lowers it byte by byte, so refusal texts match the table
// whatever their case. The lambda takes unsigned char because tolower is undefined for negative
// values other than EOF, which a plain char above 127 may become.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The certificates are made once for the suite and shared through static pointers, while each test
// starts its own server and client. Tests must treat the certificates as read-only, since the next
// test uses the same ones.
class WebSocketTls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The CA has to exist before the two server certificates below, which are issued from it.
        ca = new net_test::TestCert(net_test::make_ca("Orvel Test CA"));
        other_ca = new net_test::TestCert(net_test::make_ca("Someone Else"));
        server = new net_test::TestCert(
            net_test::make_server_cert(*ca, "game server", "IP:127.0.0.1,DNS:localhost"));
        elsewhere = new net_test::TestCert(
            net_test::make_server_cert(*ca, "elsewhere", "DNS:other.example,IP:10.9.8.7"));
    }
    static void TearDownTestSuite() {
        delete ca;
        delete other_ca;
        delete server;
        delete elsewhere;
    }
    // Writes the certificate without its private key and returns the path that the client options
    // expect.
    static std::string pin(const net_test::TestCert& cert, const char* name) {
        return net_test::write_temp_file(name, cert.cert_pem);
    }

    static net_test::TestCert* ca;
    static net_test::TestCert* other_ca;
    static net_test::TestCert* server;
    static net_test::TestCert* elsewhere;
};

net_test::TestCert* WebSocketTls::ca = nullptr;
net_test::TestCert* WebSocketTls::other_ca = nullptr;
net_test::TestCert* WebSocketTls::server = nullptr;
net_test::TestCert* WebSocketTls::elsewhere = nullptr;

} // namespace

TEST_F(WebSocketTls, VerificationTable) {
    struct Case {
        const char* what;
        const net_test::TestCert* served;
        const net_test::TestCert* pinned; // null: the system's roots
        const char* host;
        bool opens;
        const char* error_part; // for refusals, in lower case
        const char* sni;
    };
    const Case cases[] = {
        // The pinned certificate is the server's own, issued by a CA the client never sees.
        {"pinned leaf by address", server, server, "127.0.0.1", true, "", ""},
        {"pinned leaf by name", server, server, "localhost", true, "", "localhost"},
        {"pinned issuer", server, ca, "127.0.0.1", true, "", ""},
        {"another pinned certificate", server, other_ca, "127.0.0.1", false, "certificate refused", ""},
        {"system roots do not know the test CA", server, nullptr, "localhost", false, "certificate refused",
         "localhost"},
        {"address not in the certificate", elsewhere, elsewhere, "127.0.0.1", false, "ip address mismatch",
         ""},
        {"name not in the certificate", elsewhere, elsewhere, "localhost", false, "hostname mismatch",
         "localhost"},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // A fresh server for each row means connection 0 below belongs to this row.
        net_test::WsTestServer wss(tc.served);
        WebSocketOptions options;
        // A null pin leaves the path unset, which selects the system's roots. The counter moves on
        // for pinned rows alone, giving them separate files: pin0.pem, pin1.pem and so on.
        if (tc.pinned)
            options.pinned_cert_path = pin(*tc.pinned, ("pin" + std::to_string(n++) + ".pem").c_str());
        WebSocketClient client;
        const std::string url = std::string("wss://") + tc.host + ":" + std::to_string(wss.port()) + "/tls";
        // This call succeeds even for rows that end in a refusal, because the certificate is
        // judged later, while the client is pumped.
        ASSERT_TRUE(client.connect_to_url(url, options)) << client.error_text();
        // Waits for the end of Connecting rather than for Open, so a refused row goes on to its
        // own checks instead of timing out.
        ASSERT_TRUE(pump(client, [&] { return client.state() != WebSocketState::Connecting; }));
        if (tc.opens) {
            ASSERT_EQ(client.state(), WebSocketState::Open) << client.error_text();
            ASSERT_TRUE(client.send_text("over tls"));
            ASSERT_TRUE(pump(client, [&] { return client.has_message(); }));
            EXPECT_EQ(client.pop_message()->data, "over tls");
            EXPECT_EQ(wss.connections().at(0).target, "/tls");
        } else {
            EXPECT_EQ(client.state(), WebSocketState::Closed);
            EXPECT_NE(lower(client.error_text()).find(tc.error_part), std::string::npos)
                << client.error_text();
        }
        // The server name goes out for names only, never for addresses.
        ASSERT_TRUE(pump(
            client, [&] { return !wss.connections().empty() && wss.connections()[0].ended == !tc.opens; }));
        // The name is expected for refused rows too: a TLS client sends it in its first message,
        // before it has seen any certificate.
        EXPECT_EQ(wss.connections().at(0).sni, tc.sni);
    }
}

TEST_F(WebSocketTls, UnusablePinnedFileFailsAtOnce) {
    const std::string key_only = net_test::write_temp_file("key-only.pem", server->key_pem);
    // The opening marker has no closing one, so the file holds no complete PEM certificate.
    const std::string junk = net_test::write_temp_file("junk.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n");
    for (const std::string& path : {std::string("/nonexistent/orvel/pin.pem"), key_only, junk}) {
        WebSocketClient client;
        // No server is started and the client is never pumped: the failure must come out of this
        // call itself, with the error text blaming the pin and not the network.
        EXPECT_FALSE(client.connect_to_url("wss://127.0.0.1:1/", WebSocketOptions{.pinned_cert_path = path}))
            << path;
        EXPECT_EQ(client.state(), WebSocketState::Closed);
        EXPECT_NE(client.error_text().find("pinned certificate"), std::string::npos) << client.error_text();
    }
}

TEST_F(WebSocketTls, ClosesCleanlyOverTls) {
    net_test::WsTestServer wss(server);
    WebSocketClient client;
    ASSERT_TRUE(client.connect_to_url(net_test::local_url("wss", wss.port()),
                                      WebSocketOptions{.pinned_cert_path = pin(*server, "close.pem")}));
    ASSERT_TRUE(pump_until_state(client, WebSocketState::Open)) << client.error_text();
    // Codes 4000 to 4999 are left to applications by the WebSocket protocol, so 4100 can travel
    // unchanged.
    client.close(4100, "done");
    ASSERT_TRUE(pump_until_state(client, WebSocketState::Closed));
    EXPECT_EQ(client.close_code(), 4100);
    EXPECT_EQ(client.error_text(), "");
    // The client reaching Closed does not prove that the server has noted the close frame, so wait
    // until its code is no longer negative before reading the reason.
    ASSERT_TRUE(pump(client, [&] { return wss.connections().at(0).client_close_code >= 0; }));
    EXPECT_EQ(wss.connections().at(0).client_close_reason, "done");
}
