/*
 * Drives the WebSocket client against in-process servers and checks its states, messages, close
 * codes and error texts. The client makes progress when it is polled, so tests start an operation,
 * pump until a state or message appears, and then look at the outcome. The server works on other
 * threads and may note the end of a connection later than the client, so its record is waited for.
 * Timeout checks set a lower bound and leave the upper one to the pump's own limit.
 */
#include "engine/core/log.h"
#include "engine/net/websocket_client.h"
#include "tests/engine/net/net_test_util.h"
#include "tests/engine/net/test_server.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

using engine::WebSocketClient;
using engine::WebSocketOptions;
using engine::WebSocketState;
using net_test::local_url;
using net_test::pump;
using net_test::pump_until_state;
using namespace std::chrono_literals;

namespace {

// A client connected to a fresh plain server.
struct Connected {
    // Declared first so that it is destroyed last: the client goes away while its server still
    // runs.
    net_test::WsTestServer server;
    WebSocketClient client;

    // A constructor cannot use the ASSERT macros, so a failed connect is reported here and the
    // test body still runs.
    explicit Connected(const WebSocketOptions& options = {}, const char* path = "/") {
        EXPECT_TRUE(client.connect_to_url(local_url("ws", server.port(), path), options))
            << client.error_text();
        EXPECT_TRUE(pump_until_state(client, WebSocketState::Open)) << client.error_text();
    }

    // Gives the newest connection, or a blank record when the server has accepted none yet, so
    // polling conditions can call it at once.
    net_test::SeenConnection seen() {
        const auto all = server.connections();
        return all.empty() ? net_test::SeenConnection{} : all.back();
    }
    // Polls until the server has recorded the client's close frame or the end of the connection.
    bool wait_server_end() {
        return pump(client, [&] {
            const auto s = seen();
            return s.client_close_code >= 0 || s.ended;
        });
    }
};

std::string text_of(const std::vector<uint8_t>& v) {
    return {v.begin(), v.end()};
}

} // namespace

TEST(WebSocketClient, EchoesTextAndBinaryInOrder) {
    net_test::WsTestServer server;
    WebSocketClient client;
    EXPECT_EQ(client.state(), WebSocketState::Closed) << "a fresh client holds no connection";
    ASSERT_TRUE(client.connect_to_url(local_url("ws", server.port(), "/game?room=1")));
    EXPECT_EQ(client.state(), WebSocketState::Connecting);
    EXPECT_FALSE(client.send_text("too early")) << "nothing is sent before the socket is open";
    ASSERT_TRUE(pump_until_state(client, WebSocketState::Open)) << client.error_text();
    // No wait is needed: the server records the target before it answers the upgrade that opens
    // the client.
    EXPECT_EQ(server.connections().at(0).target, "/game?room=1");

    // The zeros at the start and end would be lost by code that treats the data as a C string, and
    // 255 is not valid UTF-8.
    const std::vector<uint8_t> blob = {0, 1, 2, 255, 0};
    ASSERT_TRUE(client.send_text("h\xc3\xa9llo"));
    ASSERT_TRUE(client.send_binary(blob));
    ASSERT_TRUE(client.send_text(""));
    std::vector<engine::WebSocketMessage> got;
    ASSERT_TRUE(pump(client, [&] {
        while (auto m = client.pop_message()) got.push_back(std::move(*m));
        return got.size() == 3;
    }));
    EXPECT_FALSE(got[0].binary);
    EXPECT_EQ(got[0].data, "h\xc3\xa9llo");
    EXPECT_TRUE(got[1].binary);
    EXPECT_EQ(got[1].data, text_of(blob));
    EXPECT_FALSE(got[2].binary);
    EXPECT_EQ(got[2].data, "");
    EXPECT_FALSE(client.has_message());
    EXPECT_EQ(client.close_code(), -1) << "no close code while open";
}

TEST(WebSocketClient, ConnectsByHostName) {
    net_test::WsTestServer server;
    WebSocketClient client;
    ASSERT_TRUE(client.connect_to_url("WS://localhost:" + std::to_string(server.port())));
    ASSERT_TRUE(pump_until_state(client, WebSocketState::Open)) << client.error_text();
    EXPECT_EQ(server.connections().at(0).target, "/");
}

TEST(WebSocketClient, IncomingMessagesAreCappedAtTheLimit) {
    Connected c;
    const size_t limit = WebSocketOptions{}.max_message_size;
    ASSERT_EQ(limit, size_t(1) << 20);

    ASSERT_TRUE(c.client.send_text("send " + std::to_string(limit)));
    ASSERT_TRUE(pump(c.client, [&] { return c.client.has_message(); }));
    const auto m = c.client.pop_message();
    ASSERT_TRUE(m && m->binary);
    ASSERT_EQ(m->data.size(), limit);
    // The server fills byte i with i % 251, so the last one is 1,048,575 % 251 = 148; the cast
    // keeps values above 127 from turning negative.
    EXPECT_EQ(uint8_t(m->data[limit - 1]), (limit - 1) % 251);

    // One byte more ends the connection with "too big", and the server is told so.
    ASSERT_TRUE(c.client.send_text("send " + std::to_string(limit + 1)));
    ASSERT_TRUE(pump_until_state(c.client, WebSocketState::Closed));
    EXPECT_FALSE(c.client.has_message());
    EXPECT_EQ(c.client.close_code(), WebSocketClient::CLOSE_TOO_BIG);
    EXPECT_NE(c.client.error_text().find("larger than"), std::string::npos) << c.client.error_text();
    ASSERT_TRUE(c.wait_server_end());
    EXPECT_EQ(c.seen().client_close_code, WebSocketClient::CLOSE_TOO_BIG);
}

TEST(WebSocketClient, OutgoingQueueIsCapped) {
    Connected c;
    const size_t cap = WebSocketOptions{}.max_queued_bytes;
    ASSERT_EQ(cap, size_t(256) << 10);
    const std::vector<uint8_t> full(cap, 7);

    ASSERT_TRUE(c.client.send_binary(full));
    // Nothing has polled since the send, so all 262,144 bytes are still queued and even one more
    // byte is refused.
    EXPECT_EQ(c.client.queued_bytes(), cap);
    EXPECT_FALSE(c.client.send_text("x")) << "the queue is full until the socket takes the bytes";
    ASSERT_TRUE(pump(c.client, [&] { return c.client.queued_bytes() == 0; }));
    EXPECT_TRUE(c.client.send_text("x"));
    EXPECT_FALSE(c.client.send_binary(std::vector<uint8_t>(cap + 1, 1))) << "never fits";
    EXPECT_EQ(c.client.state(), WebSocketState::Open) << "a refused send leaves the connection up";

    // Exactly two messages: the full block and the second "x". The refused sends must not have
    // reached the server.
    ASSERT_TRUE(pump(c.client, [&] { return c.seen().messages.size() == 2; }));
    const auto seen = c.seen();
    EXPECT_EQ(seen.messages[0].data.size(), cap);
    EXPECT_EQ(seen.messages[1].data, "x");
}

// close comes right after send_text with no poll between, so the message is still queued. It must
// go out ahead of the close frame, while later sends are refused because the state is Closing from
// the call on.
TEST(WebSocketClient, ClientCloseSendsItsCodeAfterQueuedMessages) {
    struct Case {
        int code;
        int on_wire;
    };
    // Codes an endpoint may not send (reserved, local-only or out of range) go out as 1000.
    const Case cases[] = {{1000, 1000}, {4001, 4001}, {3000, 3000}, {1011, 1011},
                          {1005, 1000}, {1006, 1000}, {999, 1000},  {5000, 1000}};
    // Counts warnings over the whole loop: the codes 1005, 1006, 999 and 5000 are each replaced
    // and logged once, the other four are not, hence 4 at the end.
    int warnings = 0;
    engine::set_log_sink(
        [&](engine::LogLevel level, std::string_view) { warnings += level == engine::LogLevel::Warn; });
    for (const auto& tc : cases) {
        Connected c;
        ASSERT_TRUE(c.client.send_text("last words"));
        c.client.close(tc.code, "bye");
        EXPECT_EQ(c.client.state(), WebSocketState::Closing);
        EXPECT_FALSE(c.client.send_text("after close"));
        ASSERT_TRUE(pump_until_state(c.client, WebSocketState::Closed)) << tc.code;
        EXPECT_EQ(c.client.close_code(), tc.on_wire) << "the server echoes the code";
        EXPECT_EQ(c.client.error_text(), "") << "a clean closing handshake";
        ASSERT_TRUE(c.wait_server_end());
        const auto seen = c.seen();
        ASSERT_EQ(seen.messages.size(), 1u);
        EXPECT_EQ(seen.messages[0].data, "last words");
        EXPECT_EQ(seen.client_close_code, tc.on_wire) << tc.code;
        EXPECT_EQ(seen.client_close_reason, "bye");
    }
    engine::set_log_sink({});
    EXPECT_EQ(warnings, 4);
}

TEST(WebSocketClient, CloseReasonIsCutToFitTheFrame) {
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\xc3\xa9"; // 200 bytes of two-byte characters
    struct Case {
        std::string reason, on_wire;
    };
    // A control frame carries at most 125 bytes, of which the code takes 2, leaving 123 for the
    // reason. The 200 letters are cut to that; the accented text is cut to 122 bytes, which is 61
    // whole characters.
    const Case cases[] = {
        {std::string(200, 'a'), std::string(WebSocketClient::MAX_CLOSE_REASON, 'a')},
        {accents, accents.substr(0, 122)}, // 123 would split a character
    };
    for (const auto& tc : cases) {
        Connected c;
        c.client.close(4000, tc.reason);
        ASSERT_TRUE(pump_until_state(c.client, WebSocketState::Closed));
        EXPECT_EQ(c.client.error_text(), "");
        ASSERT_TRUE(c.wait_server_end());
        EXPECT_EQ(c.seen().client_close_reason, tc.on_wire);
    }
}

// The server works through messages in order, so it echoes "hi" before obeying the close command.
// The echo is left unread until after the close, to show that closing does not empty the receive
// queue.
TEST(WebSocketClient, ServerCloseGivesItsCodeAndReasonAndKeepsEarlierMessages) {
    Connected c;
    ASSERT_TRUE(c.client.send_text("hi"));
    ASSERT_TRUE(c.client.send_text("close 4002 server says bye"));
    ASSERT_TRUE(pump_until_state(c.client, WebSocketState::Closed));
    EXPECT_EQ(c.client.close_code(), 4002);
    EXPECT_EQ(c.client.close_reason(), "server says bye");
    EXPECT_EQ(c.client.error_text(), "");
    const auto m = c.client.pop_message();
    ASSERT_TRUE(m.has_value()) << "messages received before the close stay readable";
    EXPECT_EQ(m->data, "hi");
    EXPECT_FALSE(c.client.send_text("gone"));
}

TEST(WebSocketClient, TextThatIsNotUtf8FailsTheConnectionUndelivered) {
    struct Case {
        const char* what;
        const char* command;
        const char* delivered; // nullptr: the connection fails with 1007
    };
    // In UTF-8, e4 opens a three-byte sequence and c3 a two-byte one; ff never occurs. So "e4,"
    // ends unfinished, in "68e4,41" the 41 is no continuation byte, and "68c3,a9" joins into h and
    // an accented e. Checking each frame on its own would wrongly reject the last.
    const Case cases[] = {
        {"a sequence cut by the last, empty frame", "fragments e4,", nullptr},
        {"a sequence cut by a frame boundary and never finished", "fragments 68e4,41", nullptr},
        {"one frame of bad text", "fragments ff", nullptr},
        {"a sequence split across frames and finished", "fragments 68c3,a9", "h\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connected conn;
        ASSERT_TRUE(conn.client.send_text(c.command));
        if (c.delivered) {
            ASSERT_TRUE(pump(conn.client, [&] { return conn.client.has_message(); }));
            EXPECT_EQ(conn.client.pop_message()->data, c.delivered);
            EXPECT_EQ(conn.client.state(), WebSocketState::Open);
            continue;
        }
        ASSERT_TRUE(pump_until_state(conn.client, WebSocketState::Closed));
        EXPECT_EQ(conn.client.close_code(), WebSocketClient::CLOSE_BAD_DATA);
        EXPECT_FALSE(conn.client.error_text().empty());
        EXPECT_FALSE(conn.client.has_message()) << "the bad text is never handed on";
        ASSERT_TRUE(conn.wait_server_end());
        EXPECT_EQ(conn.seen().client_close_code, WebSocketClient::CLOSE_BAD_DATA);
    }
}

TEST(WebSocketClient, ACloseCodeNoEndpointMaySendIsAProtocolError) {
    // Allowed codes stay within 1000 to 4999, so 999 and 5000 lie just outside, and 65535 is the
    // largest value the two-byte field holds. The client reports its own protocol error code in
    // place of the one received.
    for (int code : {5000, 65535, 999}) {
        SCOPED_TRACE(code);
        Connected c;
        ASSERT_TRUE(c.client.send_text("close " + std::to_string(code) + " odd"));
        ASSERT_TRUE(pump_until_state(c.client, WebSocketState::Closed));
        EXPECT_EQ(c.client.close_code(), WebSocketClient::CLOSE_PROTOCOL_ERROR);
        EXPECT_FALSE(c.client.error_text().empty());
    }
    Connected last; // the highest code a peer may send still comes through
    ASSERT_TRUE(last.client.send_text("close 4999 fine"));
    ASSERT_TRUE(pump_until_state(last.client, WebSocketState::Closed));
    EXPECT_EQ(last.client.close_code(), 4999);
    EXPECT_EQ(last.client.error_text(), "");
}

TEST(WebSocketClient, LostConnectionEndsAbnormally) {
    Connected c;
    ASSERT_TRUE(c.client.send_text("drop"));
    ASSERT_TRUE(pump_until_state(c.client, WebSocketState::Closed));
    // No close frame arrived, so the code is the client's local one for an abnormal end, the
    // reason is empty and only the error text explains.
    EXPECT_EQ(c.client.close_code(), WebSocketClient::CLOSE_ABNORMAL);
    EXPECT_EQ(c.client.close_reason(), "");
    EXPECT_FALSE(c.client.error_text().empty());
}

TEST(WebSocketClient, CloseGivesUpWhenThePeerNeverAnswers) {
    Connected c(WebSocketOptions{.close_timeout_ms = 300});
    ASSERT_TRUE(c.client.send_text("mute"));
    // The server records "mute" before it stops reading, so once it is listed, the close frame
    // sent next will get no answer.
    ASSERT_TRUE(pump(c.client, [&] { return !c.seen().messages.empty(); }));
    const auto start = std::chrono::steady_clock::now();
    c.client.close();
    ASSERT_TRUE(pump_until_state(c.client, WebSocketState::Closed));
    // The client must wait out the full 300 ms for an answer; the 5 second limit of pump catches
    // one that never gives up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(c.client.close_code(), WebSocketClient::CLOSE_ABNORMAL);
    EXPECT_FALSE(c.client.error_text().empty());
}

TEST(WebSocketClient, ConnectTimesOutWhenTheServerNeverAnswers) {
    // The TCP connection is accepted by the kernel; the upgrade (or the TLS handshake) is never
    // answered.
    for (const char* scheme : {"ws", "wss"}) {
        net_test::SilentListener silent;
        WebSocketClient client;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.connect_to_url(local_url(scheme, silent.port()),
                                          WebSocketOptions{.connect_timeout_ms = 300}));
        // The condition never holds, so this just polls for 100 ms, well inside the 300 ms limit,
        // to show that the client does not give up early.
        pump(
            client, [] { return false; }, 100ms);
        EXPECT_EQ(client.state(), WebSocketState::Connecting) << scheme;
        ASSERT_TRUE(pump_until_state(client, WebSocketState::Closed)) << scheme;
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << scheme;
        EXPECT_EQ(client.close_code(), WebSocketClient::CLOSE_ABNORMAL);
        EXPECT_NE(client.error_text().find("timed out"), std::string::npos) << client.error_text();
    }
}

TEST(WebSocketClient, RefusedConnectionFails) {
    WebSocketClient client;
    ASSERT_TRUE(client.connect_to_url(local_url("ws", net_test::closed_port(SOCK_STREAM))));
    ASSERT_TRUE(pump_until_state(client, WebSocketState::Closed));
    EXPECT_NE(client.error_text().find("cannot connect"), std::string::npos) << client.error_text();
}

TEST(WebSocketClient, MalformedUrlsFailAtOnce) {
    // Between them these break the scheme, the slashes, the host, the port range (0 and 65536 sit
    // just outside 1 to 65535) and the path. A space or line break in the path would alter the
    // upgrade request, and an IPv6 address needs brackets that nothing else may use.
    const char* urls[] = {"",
                          "http://127.0.0.1:80/",
                          "ws:/127.0.0.1",
                          "ws://",
                          "ws://:80/",
                          "ws://127.0.0.1:0/",
                          "ws://127.0.0.1:65536/",
                          "ws://127.0.0.1:/",
                          "ws://127.0.0.1:80x/",
                          "ws://user@127.0.0.1/",
                          "ws://127.0.0.1/a b",
                          "ws://127.0.0.1/a\r\nX-Injected: 1",
                          "ws://127.0.0.1/#frag",
                          "ws://::1/",
                          "ws://[::1/",
                          "ws://[127.0.0.1]/",
                          "ws://[::1]x/",
                          "ws://bad!host/"};
    for (const char* url : urls) {
        WebSocketClient client;
        EXPECT_FALSE(client.connect_to_url(url)) << url;
        EXPECT_EQ(client.state(), WebSocketState::Closed) << url;
        EXPECT_FALSE(client.error_text().empty()) << url;
        // A failed call must leave no attempt behind that a later poll could pick up.
        client.poll();
        EXPECT_EQ(client.state(), WebSocketState::Closed);
    }
}

TEST(WebSocketClient, CloseWhileConnectingEndsAtOnce) {
    net_test::SilentListener silent;
    WebSocketClient client;
    ASSERT_TRUE(client.connect_to_url(local_url("ws", silent.port())));
    client.poll();
    // No upgrade has happened, so there is no closing handshake to wait for: the state skips
    // Closing and the code is the abnormal one.
    client.close();
    EXPECT_EQ(client.state(), WebSocketState::Closed);
    EXPECT_EQ(client.close_code(), WebSocketClient::CLOSE_ABNORMAL);
}

TEST(WebSocketClient, CloseAndForget) {
    // The close frame is on its way before the object goes, with no poll in between.
    net_test::WsTestServer server;
    {
        WebSocketClient client;
        ASSERT_TRUE(client.connect_to_url(local_url("ws", server.port())));
        ASSERT_TRUE(pump_until_state(client, WebSocketState::Open));
        client.close(4003, "gone");
    }
    const auto until = std::chrono::steady_clock::now() + 5s;
    // There is no client left for pump to poll, so the loop only watches the server's record, with
    // its own 5 second limit.
    while (server.connections().at(0).client_close_code < 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(server.connections().at(0).client_close_code, 4003);
    EXPECT_EQ(server.connections().at(0).client_close_reason, "gone");

    // Dropping clients in the middle of resolving, connecting or a handshake neither blocks nor
    // calls into freed memory; neither does reusing one for a new connection.
    net_test::SilentListener silent;
    // The host name has to be resolved first while the numeric address can be used directly, so a
    // single poll can leave the two clients at different stages when they are destroyed.
    for (const char* url : {"ws://localhost:1/", "ws://127.0.0.1:1/"}) {
        auto client = std::make_unique<WebSocketClient>();
        ASSERT_TRUE(client->connect_to_url(url));
        client->poll();
        client.reset();
    }
    WebSocketClient reused;
    // The silent listener never answers the TLS handshake, so after 50 ms this attempt is still
    // pending. The second call has to discard it and start over as Connecting, and nothing from
    // the first may disturb the new one.
    ASSERT_TRUE(reused.connect_to_url(local_url("wss", silent.port())));
    pump(
        reused, [] { return false; }, 50ms);
    ASSERT_TRUE(reused.connect_to_url(local_url("ws", server.port())));
    EXPECT_EQ(reused.state(), WebSocketState::Connecting);
    ASSERT_TRUE(pump_until_state(reused, WebSocketState::Open)) << reused.error_text();
}
