// The message channel of the test server against the engine's raw WebSocket client: sign-in over
// ws and wss, the hello outcomes, refused upgrades, closes and resets, hostile texts, binary
// bodies and the records.
#include "tests/engine/net/test_certs.h"
#include "tests/server/reactions.h"
#include "tests/server/self_test_util.h"

#include <gtest/gtest.h>

namespace test_server {
namespace {

using engine::WebSocketClient;
using engine::WebSocketState;
using namespace std::chrono_literals;

// Lower-case digits only, so a key written in upper case would fail here. An empty string passes,
// because all_of over nothing is true; the caller therefore checks the length on its own.
bool is_hex(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Runs one and the same sign-in twice, first over ws and then over wss, and compares three views
// of it: the welcome the client read, the server's Peer record, and the recorded hello.
TEST(ServerWs, SignsInOverWsAndWss) {
    const TlsIdentity identity = make_tls_identity();
    // The pinned certificate is the authority's, not the server's own. It goes through a file
    // because the client option takes a path. The authority is freshly made, so a wss client has
    // to be told of it.
    const std::string pin = net_test::write_temp_file("server-ca.pem", identity.ca_pem);
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "wss" : "ws");
        // The server is handed a pointer to the identity, which is declared outside the loop and
        // so outlives both servers. A null pointer selects plain ws.
        TestServer server({.tls = tls ? &identity : nullptr});
        RawClient client(server);
        engine::WebSocketOptions options;
        if (tls) options.pinned_cert_path = pin;
        ASSERT_TRUE(client.connect(server.url("/game"), options)) << client.ws.error_text();
        ASSERT_TRUE(client.send(hello_msg("Tester")));
        const std::optional<Json> w = client.next("welcome");
        ASSERT_TRUE(w);
        EXPECT_EQ((*w)["id"], 7);
        EXPECT_EQ((*w)["name"], "Tester");
        const Json& udp = (*w)["udp"];
        // Session ids run from 1 to 2^32 - 1. The value is read as 64 bits so that one outside
        // that range shows up here instead of wrapping; after these two checks the cast to
        // uint32_t below loses nothing.
        EXPECT_GT(udp["session"].get<int64_t>(), 0);
        EXPECT_LT(udp["session"].get<int64_t>(), int64_t(1) << 32);
        // 96 hex digits are 48 bytes of key. HelloOutcomes tries the two nearest lengths of whole
        // bytes, 94 and 98.
        EXPECT_EQ(udp["key"].get<std::string>().size(), 96u);
        EXPECT_TRUE(is_hex(udp["key"].get<std::string>()));
        EXPECT_EQ(udp["port"], server.udp_port());
        EXPECT_EQ((*w)["account"]["credits"], 500);
        EXPECT_EQ((*w)["tick_rate"], 64);
        EXPECT_EQ((*w)["weapons"][9], "rifle");

        const Peer& p = server.peer(0);
        EXPECT_EQ(p.link.target, "/game");
        EXPECT_EQ(p.link.tls, tls);
        // The server name travels in the TLS handshake, so over plain ws there is none and the
        // field keeps its empty default.
        EXPECT_EQ(p.link.sni, tls ? "localhost" : "");
        EXPECT_TRUE(p.welcomed);
        EXPECT_EQ(p.udp.session, udp["session"].get<uint32_t>());
        EXPECT_EQ(p.udp.key_hex(), udp["key"]);
        // An ASSERT, not an EXPECT: the next line dereferences last_of(), which needs a recorded
        // hello. The exact count also shows that signing in takes a single hello.
        ASSERT_EQ(server.count_of("hello"), 1u);
        EXPECT_EQ(server.last_of("hello")->json["token"], "0123456789abcdef0123456789abcdef");
    }
}

TEST(ServerWs, WelcomesGiveFreshSessions) {
    TestServer server;
    RawClient a(server), b(server);
    // The order matters: a finishes signing in before b begins, so a is peer 0 with id 7 and b
    // gets id 8. The checks below rely on that.
    const auto wa = a.sign_in(), wb = b.sign_in();
    ASSERT_TRUE(wa && wb);
    EXPECT_NE((*wa)["udp"]["session"], (*wb)["udp"]["session"]);
    EXPECT_NE((*wa)["udp"]["key"], (*wb)["udp"]["key"]);
    EXPECT_EQ((*wb)["id"], 8);
    // A second hello on one connection gets a new session too.
    a.send(hello_msg());
    // The repeated hello keeps the player but replaces the session: the id stays 7, the session
    // differs from the first welcome's, and the replaced one moves to the peer's old_sessions,
    // which then holds one entry.
    const auto again = a.next("welcome");
    ASSERT_TRUE(again);
    EXPECT_NE((*again)["udp"]["session"], (*wa)["udp"]["session"]);
    EXPECT_EQ((*again)["id"], 7) << "the same player";
    EXPECT_EQ(server.peer(0).old_sessions.size(), 1u);
}

TEST(ServerWs, HelloOutcomes) {
    // One row for each way a hello can be answered. check runs only when reply is set, so the
    // silent row can leave it null; calling an empty std::function would throw.
    struct Case {
        const char* name;
        Reaction reaction; // null: the built-in one
        Json hello;
        const char* reply; // the first message type expected, or null for none
        bool closes;
        std::function<void(const Json&)> check;
    };
    // Each of these two hellos is wrong in a single field, so the error code tells which test
    // refused it: version 4 with a token gives "version", version 5 with an empty token gives
    // "account".
    const Json wrong_version = {{"t", "hello"}, {"name", "x"}, {"version", 4}, {"token", "k"}};
    const Json no_token = {{"t", "hello"}, {"name", "x"}, {"version", 5}, {"token", ""}};
    const Case cases[] = {
        {"welcome", reactions::hello(HelloReply::Welcome), hello_msg(), "welcome", false,
         [](const Json& w) { EXPECT_EQ(w["udp"]["key"].get<std::string>().size(), 96u); }},
        {"without udp", reactions::hello(HelloReply::WithoutUdp), hello_msg(), "welcome", false,
         [](const Json& w) { EXPECT_FALSE(w.contains("udp")); }},
        {"94 hex", reactions::hello(HelloReply::Key94Hex), hello_msg(), "welcome", false,
         [](const Json& w) { EXPECT_EQ(w["udp"]["key"].get<std::string>().size(), 94u); }},
        {"98 hex", reactions::hello(HelloReply::Key98Hex), hello_msg(), "welcome", false,
         [](const Json& w) { EXPECT_EQ(w["udp"]["key"].get<std::string>().size(), 98u); }},
        {"session 0", reactions::hello(HelloReply::SessionZero), hello_msg(), "welcome", false,
         [](const Json& w) { EXPECT_EQ(w["udp"]["session"], 0); }},
        {"no port", reactions::hello(HelloReply::WithoutPort), hello_msg(), "welcome", false,
         [](const Json& w) {
             EXPECT_FALSE(w["udp"].contains("port"));
             EXPECT_TRUE(w["udp"].contains("session"));
         }},
        {"version error", reactions::hello(HelloReply::VersionError), hello_msg(), "error", true,
         [](const Json& e) { EXPECT_EQ(e["code"], "version"); }},
        {"account error", reactions::hello(HelloReply::AccountError), hello_msg(), "error", true,
         [](const Json& e) { EXPECT_EQ(e["code"], "account"); }},
        {"silence", reactions::hello(HelloReply::Silence), hello_msg(), nullptr, false, nullptr},
        {"built-in, version 4", nullptr, wrong_version, "error", true,
         [](const Json& e) { EXPECT_EQ(e["code"], "version"); }},
        {"built-in, empty token", nullptr, no_token, "error", true,
         [](const Json& e) { EXPECT_EQ(e["code"], "account"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        // Registered before the client connects, so the hello meets the chosen reaction. A null
        // reaction registers nothing and leaves the server's built-in answer in place.
        if (c.reaction) server.on("hello", c.reaction);
        RawClient client(server);
        ASSERT_TRUE(client.connect(server.url()));
        client.send(c.hello);
        if (c.reply) {
            const auto m = client.next(c.reply);
            ASSERT_TRUE(m);
            c.check(*m);
        } else {
            // Silence has no event to wait for, so both sides are run for a fixed 100 ms and the
            // inbox must still be empty afterwards.
            pump_for([&] { client.step(); }, 100ms);
            EXPECT_TRUE(client.inbox.empty());
        }
        // The error text is read before the close is awaited, which shows that the server delivers
        // its reason first. CLOSE_NORMAL shows that the connection then ended by a closing
        // handshake and was not just dropped.
        if (c.closes) {
            ASSERT_TRUE(client.pump([&] { return client.ws.state() == WebSocketState::Closed; }));
            EXPECT_EQ(client.ws.close_code(), WebSocketClient::CLOSE_NORMAL);
        } else {
            EXPECT_EQ(client.ws.state(), WebSocketState::Open);
        }
    }
}

TEST(ServerWs, RefusedUpgrades) {
    for (const Handshake h : {Handshake::CloseBeforeUpgrade, Handshake::Forbidden, Handshake::NeverAnswer}) {
        TestServer server;
        // Must come before the client connects, since the choice applies only to connections
        // accepted after it.
        server.set_handshake(h);
        RawClient client(server);
        // This call only starts the attempt: true says nothing about the upgrade, and in the
        // NeverAnswer case the state is still Connecting much later.
        ASSERT_TRUE(client.ws.connect_to_url(server.url("/game")));
        // Waits until the server has read the request, which is when the target gets its text. The
        // count is tested first so that peer(0) is not asked for before a connection exists.
        ASSERT_TRUE(
            client.pump([&] { return server.peer_count() == 1 && !server.peer(0).link.target.empty(); }));
        if (h == Handshake::NeverAnswer) {
            pump_for([&] { client.step(); }, 200ms);
            EXPECT_EQ(client.ws.state(), WebSocketState::Connecting);
        } else {
            ASSERT_TRUE(client.pump([&] { return client.ws.state() == WebSocketState::Closed; }));
            // No WebSocket was opened, so no close frame could carry a code; the client reports
            // the abnormal code for both an unanswered close and a 403.
            EXPECT_EQ(client.ws.close_code(), WebSocketClient::CLOSE_ABNORMAL);
        }
        EXPECT_FALSE(server.peer(0).link.upgraded);
        EXPECT_EQ(server.peer(0).link.target, "/game");
    }
}

TEST(ServerWs, NothingAnswersOnAClosedPort) {
    TestServer server; // only to pump something
    RawClient client(server);
    // The port was bound and released just before, so the attempt is refused. The peer count of 0
    // below shows that it did not reach the running test server instead.
    EXPECT_FALSE(client.connect("ws://127.0.0.1:" + std::to_string(closed_tcp_port())));
    EXPECT_EQ(client.ws.state(), WebSocketState::Closed);
    EXPECT_EQ(server.peer_count(), 0u);
}

TEST(ServerWs, ClosesResetsAndTheClientsClose) {
    struct Case {
        const char* name;
        std::function<void(TestServer&)> act;
        int code;
        std::string reason;
    };
    // Longer than a close frame can carry: a control frame holds at most 125 bytes, and the code
    // takes 2 of them, which leaves 123 for the reason. The second row expects 200 characters to
    // arrive as 123.
    const std::string long_reason(200, 'r');
    const Case cases[] = {
        {"close with a reason", [](TestServer& s) { s.close(1000, "Removed by anti-cheat: speed"); }, 1000,
         "Removed by anti-cheat: speed"},
        {"own code, reason cut to a frame", [&](TestServer& s) { s.close(4001, long_reason); }, 4001,
         std::string(123, 'r')},
        {"reset", [](TestServer& s) { s.reset(); }, WebSocketClient::CLOSE_ABNORMAL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        RawClient client(server);
        ASSERT_TRUE(client.sign_in());
        c.act(server);
        ASSERT_TRUE(client.pump([&] { return client.ws.state() == WebSocketState::Closed; }));
        EXPECT_EQ(client.ws.close_code(), c.code);
        EXPECT_EQ(client.ws.close_reason(), c.reason);
        // The two ends do not finish in the same poll, so the server's side gets a wait of its own
        // after the client has reached Closed.
        ASSERT_TRUE(client.pump([&] { return server.peer(0).link.ended; }));
    }

    // The other direction: the client starts the close, and its code and reason must end up in the
    // server's link record.
    TestServer server;
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    client.ws.close(1000, "bye");
    ASSERT_TRUE(client.pump([&] { return server.peer(0).link.ended; }));
    EXPECT_EQ(server.peer(0).link.client_close_code, 1000);
    EXPECT_EQ(server.peer(0).link.client_close_reason, "bye");
    EXPECT_EQ(server.current(), &server.peer(0)) << "with nobody open, the newest peer";
    // current() still returns the ended peer, so a non-null peer does not mean that a message can
    // go out; the result of send() is what tells.
    EXPECT_FALSE(server.send({{"t", "ping"}, {"ts", 1}})) << "nothing goes to a closed peer";
}

TEST(ServerWs, HostileTextsArriveAsSent) {
    TestServer server;
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    for (const HostileText h : all_hostile_texts()) {
        SCOPED_TRACE(hostile_text_name(h));
        const std::vector<std::string> texts = hostile_messages(h);
        ASSERT_FALSE(texts.empty());
        // Drops the welcome, or the texts of the previous kind, so that inbox[i] lines up with
        // texts[i] in the loop below.
        client.inbox.clear();
        server.send_hostile(h);
        ASSERT_TRUE(client.pump([&] { return client.inbox.size() >= texts.size(); }));
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_FALSE(client.inbox[i].binary);
            EXPECT_EQ(client.inbox[i].data, texts[i]);
        }
        // One connection serves all the kinds, so each of them has to leave the client open for
        // the next.
        EXPECT_EQ(client.ws.state(), WebSocketState::Open);
    }
    // Not UTF-8: what went out is exactly the bytes (what a client does with it is its own test).
    server.send_hostile(HostileText::InvalidUtf8);
    // Checked in the server's own record of what it sent, not in the client's inbox, so the result
    // does not depend on how the client treats bad UTF-8.
    EXPECT_EQ(server.sent().back().text, hostile_messages(HostileText::InvalidUtf8)[0]);
    EXPECT_NE(server.sent().back().text.find("\xff\xfe"), std::string::npos);

    // Over the client's 1 MiB limit: the client refuses it by closing.
    TestServer big_server;
    // A separate server and client, because this text ends the connection it is sent on.
    RawClient big(big_server);
    ASSERT_TRUE(big.sign_in());
    big_server.send_hostile(HostileText::Oversized);
    ASSERT_TRUE(big.pump([&] { return big.ws.state() == WebSocketState::Closed; }));
    EXPECT_EQ(big.ws.close_code(), WebSocketClient::CLOSE_TOO_BIG);
}

TEST(ServerWs, BinaryBodiesByWebSocket) {
    TestServer server;
    RawClient client(server);
    ASSERT_TRUE(client.sign_in());
    client.inbox.clear();
    ASSERT_TRUE(server.send_ack({.epoch = 1, .seq = 9, .pos = {1, 2, 3}}, Channel::Ws));
    std::vector<SoldierState> crowd(70);
    // Ids 100 to 169, all different, so the last decoded entry must have id 169. That shows the
    // whole crowd arrived, in order.
    for (size_t i = 0; i < crowd.size(); ++i) crowd[i].id = uint32_t(100 + i);
    ASSERT_TRUE(server.send_snapshot(5000, crowd, Channel::Ws));
    ASSERT_TRUE(client.pump([&] { return client.inbox.size() >= 2; }));
    ASSERT_TRUE(client.inbox[0].binary && client.inbox[1].binary);
    // The inbox keeps message data as std::string, while the decoders take Bytes.
    const auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const auto ack = orvel::NetUdp::decode_ack(bytes(client.inbox[0].data));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->seq, 9u);
    const auto snap = orvel::NetUdp::decode_snapshot(bytes(client.inbox[1].data));
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->entries.size(), 70u) << "one message by WebSocket, however many soldiers";
    EXPECT_EQ(snap->entries.back().id, 169u);
}

TEST(ServerWs, RecordsEveryClientMessage) {
    // This clock moves only by advance(), so the time stamps can be compared exactly: 5000 for the
    // first message, 5250 for the one sent after advance(250).
    FakeClock clock(5000);
    TestServer server({.clock = clock.source()});
    RawClient client(server);
    ASSERT_TRUE(client.connect(server.url()));
    client.send({{"t", "list"}});
    // Waiting for the answer proves that the server has already recorded "list". Without it the
    // clock could move on first and m[0] would be stamped 5250.
    ASSERT_TRUE(client.next("error"));
    EXPECT_EQ(server.sent().back().text, R"({"t":"error","code":"no_hello","msg":"Send hello first"})");
    clock.advance(250);
    client.ws.send_text("not json");
    const uint8_t raw[] = {1, 2, 3};
    client.ws.send_binary(raw);
    client.send({{"t", "chat"}, {"text", "hi"}});
    ASSERT_TRUE(client.pump([&] { return server.messages().size() == 4; }));
    const auto& m = server.messages();
    EXPECT_EQ(m[0].type, "list");
    EXPECT_EQ(m[0].at_ms, 5000);
    // Text that does not parse is still recorded: the type is empty, the json is null, and raw
    // keeps the text as it came.
    EXPECT_EQ(m[1].type, "");
    EXPECT_TRUE(m[1].json.is_null());
    EXPECT_EQ(m[1].raw, "not json");
    EXPECT_EQ(m[1].at_ms, 5250);
    EXPECT_TRUE(m[2].binary);
    EXPECT_EQ(m[2].raw, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(m[3].json["text"], "hi");
    // Polls are compared with <=, because several messages may be taken in one poll and then share
    // its number.
    for (size_t i = 1; i < m.size(); ++i) EXPECT_LE(m[i - 1].poll, m[i].poll);
    EXPECT_EQ(server.count_of("chat"), 1u);
    server.clear_records();
    EXPECT_TRUE(server.messages().empty());
}

// The executable prints this trace: no token, password or session key may reach it, and nothing a
// client sends may drive the terminal.
TEST(ServerWs, TraceMasksSecrets) {
    // Declared before the server, whose trace callback writes into it by reference, so it is
    // destroyed after the server.
    std::vector<std::string> lines;
    TestServer server({.trace = [&](std::string_view l) { lines.emplace_back(l); }});
    RawClient client(server);
    const std::string token = "feedfacefeedfacefeedfacefeedface";
    const auto w = client.sign_in(hello_msg("Tester", token));
    ASSERT_TRUE(w);
    client.send({{"t", "create"},
                 {"name", "Room"},
                 {"password", "hunter2"},
                 {"public", true},
                 {"rules", {{"mode", "tdm"}}}});
    // ESC [2J is the terminal sequence that clears the screen. Printed raw it would act on the
    // terminal, so the trace must not contain the ESC byte at all.
    client.ws.send_text("\x1b[2Jnot json");
    ASSERT_TRUE(client.pump([&] { return server.messages().size() == 3; }));
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    // These two come first for a reason: with an empty trace, the searches for secrets below would
    // all succeed without proving anything.
    EXPECT_NE(all.find("hello"), std::string::npos);
    EXPECT_NE(all.find("welcome"), std::string::npos);
    for (const std::string& secret : {token, std::string("hunter2"), (*w)["udp"]["key"].get<std::string>()})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    EXPECT_EQ(all.find('\x1b'), std::string::npos);
}

TEST(ServerWs, SendsGoToTheNewestOpenPeer) {
    TestServer server;
    RawClient a(server), b(server);
    ASSERT_TRUE(a.sign_in() && b.sign_in());
    EXPECT_EQ(server.current(), &server.peer(1));
    b.ws.close();
    // The server has to see b's end before the checks below; until then b could still count as the
    // newest open peer.
    ASSERT_TRUE(b.pump([&] { return server.peer(1).link.ended; }));
    EXPECT_EQ(server.current(), &server.peer(0));
    a.inbox.clear();
    ASSERT_TRUE(server.send({{"t", "ping"}, {"ts", "a1"}}));
    EXPECT_TRUE(a.next("ping"));
}

} // namespace
} // namespace test_server
