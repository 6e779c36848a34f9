// Net's connection against the scripted test server: addresses, every sign-in outcome, TLS pins,
// ping, the texts that end a connection, time limits, hostile input, listeners that reconnect
// from inside a signal, and the debug print's redaction.
#include "engine/core/utf8.h"
#include "game/core/game.h"
#include "game/ui/main_menu.h"
#include "tests/engine/net/test_certs.h"
#include "tests/game/online/net_fixture.h"

#include <sys/stat.h>

namespace net_test {
namespace {

using orvel::Net;
using test_server::HelloReply;
using test_server::Peer;
namespace reactions = test_server::reactions;

// The same text is expected for every cause, from a refused port to a rejected certificate or an
// empty address, so a player is never told which of them it was.
const std::string CONNECT_TEXT = "Can't reach the game server. Try again in a moment.";
// Reported under the "udp" code just before "connected": a datagram channel that can't start does
// not cost the player the sign-in.
const std::string UDP_START_TEXT = "Can't open the game connection.";

// Calls only static functions of Net, so it needs no fixture and no server.
TEST(NetAddress, NormalisesTypedAddresses) {
    struct Case {
        const char* given;
        const char* url;
        const char* host;
    };
    const Case cases[] = {
        {"127.0.0.1", "ws://127.0.0.1:7777", "127.0.0.1"},
        {"localhost:9000", "ws://localhost:9000", "localhost"},
        {"10.0.0.5", "wss://10.0.0.5:7777", "10.0.0.5"},
        {"ws://10.0.0.5:7777/game", "ws://10.0.0.5:7777/game", "10.0.0.5"},
        {"  127.0.0.2:7000 \n", "ws://127.0.0.2:7000", "127.0.0.2"},
        {"wss://play.example:443/x", "wss://play.example:443/x", "play.example"},
        // Only the loopback itself goes unencrypted: names that look like it do not.
        {"127.example.com", "wss://127.example.com:7777", "127.example.com"},
        {"127.0.0.1.nip.io:80", "wss://127.0.0.1.nip.io:80", "127.0.0.1.nip.io"},
        {"127.1", "wss://127.1:7777", "127.1"},
        {"127.0.0.01", "wss://127.0.0.01:7777", "127.0.0.01"},
        {"127.0.0.256", "wss://127.0.0.256:7777", "127.0.0.256"},
        {"127.-1.0.1", "wss://127.-1.0.1:7777", "127.-1.0.1"},
        {"localhost.example", "wss://localhost.example:7777", "localhost.example"},
        {"LOCALHOST", "wss://LOCALHOST:7777", "LOCALHOST"},
        {"127.255.255.254:1", "ws://127.255.255.254:1", "127.255.255.254"},
    };
    for (const Case& c : cases) {
        const Net::Endpoint e = Net::normalise_address(c.given);
        EXPECT_EQ(e.url, c.url) << c.given;
        EXPECT_EQ(e.host, c.host) << c.given;
        // The flag must agree with the scheme in the final URL, whether that scheme was typed or
        // filled in.
        EXPECT_EQ(e.encrypted, e.url.starts_with("wss://")) << c.given;
    }
    EXPECT_TRUE(Net::normalise_address("ws://127.0.0.1:1").loopback);
    EXPECT_FALSE(Net::normalise_address("ws://10.0.0.5:1").loopback);

    // The first argument wins over the second, and the local default is used only when both are
    // empty.
    EXPECT_EQ(Net::server_address_from("", ""), "127.0.0.1:7777");
    EXPECT_EQ(Net::server_address_from("", "play.example:7000"), "play.example:7000");
    EXPECT_EQ(Net::server_address_from("127.0.0.1:9", "play.example:7000"), "127.0.0.1:9");
}

class NetSignIn : public NetFixture {};

// Follows one successful sign-in from both ends: what the server received in "hello", then what
// the client took from the welcome.
TEST_F(NetSignIn, HelloCarriesNameVersionLoadoutAndTheKeyFile) {
    // Set before signing in, because "hello" goes out during the sign-in and must already carry
    // it.
    game->match_loadout = "smg";
    ASSERT_TRUE(sign_in("Ada"));
    ASSERT_EQ(server->count_of("hello"), 1u);
    const Json& hello = server->last_of("hello")->json;
    EXPECT_EQ(hello["name"], "Ada");
    EXPECT_EQ(hello["version"], 5);
    EXPECT_EQ(hello["loadout"], "smg");
    const std::string key = key_file();
    EXPECT_EQ(key.size(), 48u);
    // The token sent and the file on disk must be the same text, or the next start would sign in
    // as another account.
    EXPECT_EQ(hello["token"], key);
    struct stat st {};
    ASSERT_EQ(::stat((tmp.path + "/data/account.key").c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner alone,
    // since whoever reads this file can sign in as the player.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The welcome: online, the id and name it gave, the account applied, connected last.
    EXPECT_EQ(net->status(), Net::Status::ONLINE);
    EXPECT_EQ(net->my_id(), 7);
    EXPECT_EQ(net->my_name(), "Ada");
    EXPECT_EQ(game->credits, 500);
    EXPECT_TRUE(game->signed_in());
    // Comparing the whole list also proves that no failure or disconnect was signalled on the way.
    EXPECT_EQ(events, (std::vector<std::string>{"connected:Ada"}));
    EXPECT_TRUE(net->udp().is_started());
    EXPECT_EQ(net->udp().session(), peer().udp.session);
    EXPECT_EQ(net->welcome().tick_rate, 64);
    EXPECT_EQ(net->welcome().motd, "Test server");
    // The stored welcome keeps no datagram key.
    EXPECT_TRUE(net->welcome().udp.key.empty());
    // The welcome is kept twice, as parsed fields and as raw JSON, and the key has to be gone from
    // both.
    EXPECT_FALSE(net->welcome().raw["udp"].contains("key"));

    // "hello" goes once per attempt, however many updates follow.
    settle();
    EXPECT_EQ(server->count_of("hello"), 1u);
}

// Each row runs against a new server but the same Net. Trouble with the datagram part leaves the
// player online after one "udp" failure; a version or account error ends the connection, with the
// failure told first and the disconnect second.
TEST_F(NetSignIn, EveryHelloOutcome) {
    struct Case {
        HelloReply reply;
        Net::Status status; // after the outcome
        // The complete list in order, not a subset.
        std::vector<std::string> events;
        bool udp_started;
    };
    const std::string version =
        "The server runs a different version of the game. Update the game and try again.";
    const std::string account = "Could not sign in. Restart the game.";
    const Case cases[] = {
        {HelloReply::Welcome, Net::Status::ONLINE, {"connected:Tester"}, true},
        {HelloReply::WithoutUdp,
         Net::Status::ONLINE,
         {"failed:udp:" + UDP_START_TEXT, "connected:Tester"},
         false},
        {HelloReply::Key94Hex,
         Net::Status::ONLINE,
         {"failed:udp:" + UDP_START_TEXT, "connected:Tester"},
         false},
        {HelloReply::Key98Hex,
         Net::Status::ONLINE,
         {"failed:udp:" + UDP_START_TEXT, "connected:Tester"},
         false},
        {HelloReply::SessionZero,
         Net::Status::ONLINE,
         {"failed:udp:" + UDP_START_TEXT, "connected:Tester"},
         false},
        // Without a port the channel goes to the default one.
        {HelloReply::WithoutPort, Net::Status::ONLINE, {"connected:Tester"}, true},
        {HelloReply::VersionError,
         Net::Status::OFFLINE,
         {"failed:version:" + version, "disconnected:" + version},
         false},
        {HelloReply::AccountError,
         Net::Status::OFFLINE,
         {"failed:account:" + account, "disconnected:" + account},
         false},
    };
    // The order inside the loop matters: the server comes first because the reaction is registered
    // on it, and the events are cleared last before connecting.
    for (const Case& c : cases) {
        SCOPED_TRACE(test_server::hello_reply_name(c.reply));
        start_server({});
        server->on("hello", reactions::hello(c.reply));
        events.clear();
        net->connect_to(server->address(), "Tester");
        // Waits with >= so that a surplus event can't make the wait hang; the exact comparison
        // below then catches it.
        ASSERT_TRUE(pump([&] { return events.size() >= c.events.size() && net->status() == c.status; }));
        // The wait above ends as soon as enough events are in. This pause lets an unexpected extra
        // one arrive before the lists are compared.
        settle(30);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(net->udp().is_started(), c.udp_started);
        if (c.status == Net::Status::OFFLINE) {
            // Cuts the 13 characters of "disconnected:" from the last event, so the stored text
            // must equal the one the listeners were given. This relies on offline rows ending with
            // that event.
            EXPECT_EQ(net->end_text(), c.events.back().substr(std::string("disconnected:").size()));
            EXPECT_FALSE(game->signed_in());
        }
        // A channel that did not start sends nothing, keepalives included.
        if (!c.udp_started) {
            EXPECT_TRUE(server->datagrams().empty());
        }
        // Ends the online rows here. Otherwise the next connect_to would end the old connection
        // itself and put an extra "disconnected:" into the freshly cleared list.
        net->disconnect_from();
    }
}

// An attempt that never got its welcome is a failure to connect, not the end of a connection: one
// "failed:connect" event, no "disconnected", and an empty end text.
TEST_F(NetSignIn, UnansweredAttemptsEndAsConnectFailures) {
    struct Case {
        // More than a label: the loop compares it with "refused port" and "no welcome" to choose
        // the address and the wait, so renaming a row means changing those tests too.
        const char* name;
        // Run after the row's server has started, so the change lands on that server and not on
        // the one before it.
        std::function<void()> arrange;
        double wait_ms; // fake time to let pass
    };
    const Case cases[] = {
        {"refused port", [&] {}, 0},
        {"closed before the upgrade",
         [&] { server->set_handshake(test_server::Handshake::CloseBeforeUpgrade); }, 0},
        {"HTTP 403", [&] { server->set_handshake(test_server::Handshake::Forbidden); }, 0},
        {"upgrade never answered", [&] { server->set_handshake(test_server::Handshake::NeverAnswer); },
         Net::OPEN_TIMEOUT_MS},
        {"no welcome", [&] { server->on("hello", reactions::hello(HelloReply::Silence)); },
         Net::WELCOME_TIMEOUT_MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_server({});
        c.arrange();
        events.clear();
        // The refused port row leaves its running server alone and dials a port where nothing
        // listens.
        const std::string address = std::string(c.name) == std::string("refused port")
                                        ? "127.0.0.1:" + std::to_string(test_server::closed_tcp_port())
                                        : server->address();
        net->connect_to(address, "Tester");
        // connect_to returns before the outcome is known, even where the attempt is bound to fail.
        EXPECT_EQ(net->status(), Net::Status::CONNECTING);
        if (c.wait_ms > 0) {
            // The welcome limit can only be tested once "hello" has arrived; moving the clock
            // earlier would run into the limit for opening instead. An upgrade that is never
            // answered gives no message to wait for, hence the plain pause.
            if (std::string(c.name) == "no welcome")
                ASSERT_TRUE(until_received("hello"));
            else
                settle(50);
            // Stops 200 ms short of the limit, where the attempt must still be open. The 300 ms
            // that follow end 100 ms past it, so a limit that is too short or too long both fail.
            advance(c.wait_ms - 200);
            EXPECT_EQ(net->status(), Net::Status::CONNECTING) << "not before the limit";
            advance(300);
        }
        ASSERT_TRUE(pump([&] { return net->status() == Net::Status::OFFLINE; }));
        EXPECT_EQ(events, (std::vector<std::string>{"failed:connect:" + CONNECT_TEXT}));
        EXPECT_EQ(net->last_error(), CONNECT_TEXT);
        EXPECT_TRUE(net->end_text().empty());
    }
    // A malformed address fails at once.
    events.clear();
    // Nothing is pumped between this call and the checks, so the failure has to be signalled from
    // inside connect_to.
    net->connect_to("", "Tester");
    EXPECT_EQ(net->status(), Net::Status::OFFLINE);
    EXPECT_EQ(events, (std::vector<std::string>{"failed:connect:" + CONNECT_TEXT}));
}

TEST_F(NetSignIn, SecondConnectEndsTheFirstWithAnEmptyReason) {
    ASSERT_TRUE(sign_in());
    events.clear();
    net->connect_to(server->address(), "Again");
    // Checked before any pumping: connect_to itself ends the old connection. The empty reason
    // marks an end that the player asked for.
    EXPECT_EQ(events, (std::vector<std::string>{"disconnected:"}));
    EXPECT_FALSE(game->signed_in()); // the account mirror went with the connection
    ASSERT_TRUE(pump([&] { return net->is_online(); }));
    EXPECT_EQ(net->my_name(), "Again");
    // Both connections went to the same server, so its count covers the first "hello" and the
    // second.
    EXPECT_EQ(server->count_of("hello"), 2u);
    // A second welcome on the same connection starts a fresh datagram session.
    const uint32_t first = net->udp().session();
    // Sent without the client asking. The session number saved above is the only sign that the new
    // welcome was taken in, because the client is online before and after.
    server->send(server->welcome_for(peer(), server->last_of("hello")->json));
    ASSERT_TRUE(pump([&] { return net->udp().session() != first; }));
    EXPECT_TRUE(net->udp().is_started());
    EXPECT_EQ(net->udp().session(), peer().udp.session);
}

// --- TLS -------------------------------------------------------------------------------------

class NetTls : public NetFixture {};

// Only a certificate from the pinned authority, issued for the host being dialled, gets through.
// Every other combination must fail like an unreachable server.
TEST_F(NetTls, PinnedCertificateDecides) {
    // Two identities made the same way, so in the "another authority" row nothing but the issuer
    // differs.
    const test_server::TlsIdentity good = test_server::make_tls_identity();
    const test_server::TlsIdentity other = test_server::make_tls_identity();
    // The client dials localhost, so this name can't match. Its own authority is pinned in that
    // row, which leaves the host name as the only ground for refusal.
    const test_server::TlsIdentity wrong_host = test_server::make_tls_identity("DNS:wrong.example");
    const std::string good_pin = write_temp_file("good-ca.pem", good.ca_pem);
    const std::string other_pin = write_temp_file("other-ca.pem", other.ca_pem);
    const std::string wrong_pin = write_temp_file("wrong-ca.pem", wrong_host.ca_pem);
    const std::string not_a_cert = write_temp_file("not-a-cert.pem", "hello");
    struct Case {
        const char* name;
        const test_server::TlsIdentity* served;
        std::string pin;
        bool online;
        bool warns; // the pin file is unusable: one warning, then the system's roots
    };
    // The last three rows all end at the system's roots, which don't know the test authority. Only
    // the two with an unusable file warn, since an empty pin is a normal setting.
    const Case cases[] = {
        {"pinned", &good, good_pin, true, false},
        {"another authority", &good, other_pin, false, false},
        {"issued for another host", &wrong_host, wrong_pin, false, false},
        {"missing pin file", &good, tmp.path + "/nothing-here.pem", false, true},
        {"pin file that is no certificate", &good, not_a_cert, false, true},
        {"no pin: system roots", &good, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pin is an option of Net, so each row needs a new one.
        make_net({.server_certificate = c.pin});
        start_server({.tls = c.served});
        events.clear();
        // Cleared after Net was made, so the warning counted below has to come from the connection
        // attempt.
        log_lines.clear();
        net->connect_to(server->url(), "Tester");
        ASSERT_TRUE(pump([&] { return !events.empty(); }));
        if (c.online) {
            EXPECT_EQ(events, (std::vector<std::string>{"connected:Tester"}));
            EXPECT_EQ(peer().link.sni, "localhost");
            EXPECT_TRUE(net->udp().is_started());
        } else {
            EXPECT_EQ(events, (std::vector<std::string>{"failed:connect:" + CONNECT_TEXT}));
            // The account key travels in "hello", so a rejected certificate must stop the attempt
            // before that message is sent.
            EXPECT_EQ(server->count_of("hello"), 0u);
        }
        const auto warning = std::count_if(log_lines.begin(), log_lines.end(), [](const std::string& l) {
            return l.find("server certificate") != std::string::npos;
        });
        EXPECT_EQ(warning, c.warns ? 1 : 0);
    }
}

TEST_F(NetTls, PlainTextOffTheLoopbackIsOpenedAndSaidOnce) {
    // "127.1" is the loopback to the resolver but not a plain loopback literal: an explicit ws://
    // address to such a host is opened as given, with one line saying it is not encrypted.
    net->connect_to("ws://127.1:" + std::to_string(server->port()), "Tester");
    const auto said = std::count_if(log_lines.begin(), log_lines.end(), [](const std::string& l) {
        return l == "The connection to 127.1 is not encrypted";
    });
    EXPECT_EQ(said, 1);
    ASSERT_TRUE(pump([&] { return net->is_online(); }));
    EXPECT_FALSE(peer().link.tls);
    net->disconnect_from();
    log_lines.clear();
    ASSERT_TRUE(sign_in());
    // An ordinary sign-in logs nothing, so the line above belongs to that kind of address and not
    // to every connection.
    EXPECT_TRUE(log_lines.empty());
}

// --- Keepalive and the end of a connection ---------------------------------------------------

class NetSession : public NetFixture {};

TEST_F(NetSession, PingComesBackWithTheSameTs) {
    ASSERT_TRUE(sign_in());
    // The value must be echoed as JSON, never read as a number. 18446744073709551615 is the
    // largest unsigned 64-bit integer and would be lost in a signed integer or a double. A null
    // counts as present and is answered, unlike a missing "ts".
    const Json values[] = {12,      -3.25, "abc",         Json::object({{"a", Json::array({1, 2})}}),
                           nullptr, true,  Json::array(), 18446744073709551615ull,
                           1e300};
    for (const Json& ts : values) {
        SCOPED_TRACE(ts.dump());
        // Counted first so that the wait needs a new pong and can't be met by the one from the
        // previous value.
        const size_t before = server->count_of("pong");
        server->send({{"t", "ping"}, {"ts", ts}, {"rtt", 12}});
        ASSERT_TRUE(until_received("pong", before + 1));
        EXPECT_EQ(server->last_of("pong")->json["ts"], ts);
        // Two members, the type and "ts": the "rtt" of the ping is not sent back.
        EXPECT_EQ(server->last_of("pong")->json.size(), 2u);
    }
    // Without "ts" there is nothing to answer.
    const size_t before = server->count_of("pong");
    server->send({{"t", "ping"}, {"rtt", 12}});
    // An answer that must not come can't be waited for, so time is given for a wrong one to show
    // up.
    settle();
    EXPECT_EQ(server->count_of("pong"), before);
}

TEST_F(NetSession, WhatEndedTheConnection) {
    struct Case {
        const char* name;
        // Takes the server as an argument because every row starts a new one.
        std::function<void(test_server::TestServer&)> end;
        std::string text;
    };
    // The rows fix an order of precedence: a kick reason beats the close reason, a kick with an
    // empty reason gets a standard text, and with neither a kick nor a close reason the text is
    // the lost connection one.
    const Case cases[] = {
        {"close reason", [](auto& s) { s.close(1000, "Server restarting"); }, "Server restarting"},
        {"anti-cheat close", [](auto& s) { s.close(4000, "Removed by anti-cheat: speed x1.5"); },
         "Removed by anti-cheat: speed x1.5"},
        {"kick, then a close reason",
         [](auto& s) {
             s.send({{"t", "kicked"}, {"reason", "Too many team kills"}});
             s.close(1000, "bye");
         },
         "Too many team kills"},
        {"kick without a reason",
         [](auto& s) {
             s.send({{"t", "kicked"}, {"reason", ""}});
             s.close(1000, "");
         },
         "Removed from the server."},
        {"reset", [](auto& s) { s.reset(); }, "Lost connection to the server."},
        // A notice still in last_error is not why the connection ended.
        {"stale notice, then a plain close",
         [](auto& s) {
             s.send({{"t", "error"}, {"code", "shop"}, {"msg", "Not enough credits"}});
             s.close(1000, "");
         },
         "Lost connection to the server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_server({});
        ASSERT_TRUE(sign_in());
        events.clear();
        c.end(*server);
        ASSERT_TRUE(pump([&] { return net->status() == Net::Status::OFFLINE; }));
        ASSERT_FALSE(events.empty());
        // Only the last event is compared, since the stale notice row signals its shop error
        // before the end.
        EXPECT_EQ(events.back(), "disconnected:" + c.text);
        EXPECT_EQ(net->end_text(), c.text);
        EXPECT_FALSE(net->udp().is_started());
        EXPECT_FALSE(game->signed_in());
    }
    // The kick also stood in last_error while the connection lasted; the shop notice stays there.
    EXPECT_EQ(net->last_error(), "Not enough credits");
    // A new attempt forgets what ended the last connection.
    ASSERT_TRUE(sign_in());
    EXPECT_TRUE(net->end_text().empty());
}

TEST_F(NetSession, ServerErrorsByCode) {
    ASSERT_TRUE(sign_in());
    struct Case {
        const char* code;
        const char* msg;
        std::string text;
    };
    // The player limit is taken from the message: "max 6 players" gives 6, and an empty message
    // falls back to 4. Other codes pass the server's text on untouched, so the format and markup
    // signs in the last row must come out as they went in.
    const Case cases[] = {
        {"too_many", "max 6 players", "Survival is for up to 6 players."},
        {"too_many", "", "Survival is for up to 4 players."},
        {"bad_password", "Wrong password", "Wrong password"},
        {"shop", "Not enough credits", "Not enough credits"},
        {"no_hello", "Send hello first", "Send hello first"},
        {"whatever", "%s%n {0} [b]x[/b]", "%s%n {0} [b]x[/b]"},
    };
    for (const Case& c : cases) {
        events.clear();
        server->send({{"t", "error"}, {"code", c.code}, {"msg", c.msg}});
        ASSERT_TRUE(pump([&] { return !events.empty(); }));
        EXPECT_EQ(events, (std::vector<std::string>{std::string("failed:") + c.code + ":" + c.text}));
        EXPECT_EQ(net->last_error(), c.text);
    }
    EXPECT_TRUE(net->is_online()); // errors leave the connection up
}

TEST_F(NetSession, HostileTextsAreSurvivedAndIgnored) {
    ASSERT_TRUE(sign_in());
    // The tree owns the match; the plain pointer is kept to read what Net passed on to it.
    RecordingMatch* match = tree.root()->add(std::make_unique<RecordingMatch>());
    net->attach(*match);
    int lobbies = 0, chats = 0;
    std::vector<std::string> chat_texts;
    // Adds up entries, not signals, so a list that arrives empty leaves the count unchanged.
    net->lobbies_listed.connect(
        [&](const std::vector<orvel::LobbySummary>& l, int64_t) { lobbies += int(l.size()); });
    net->chat_received.connect([&](int64_t, const std::string& name, const std::string& text, bool) {
        ++chats;
        chat_texts.push_back(name + "|" + text);
    });
    for (test_server::HostileText h : test_server::all_hostile_texts()) {
        SCOPED_TRACE(test_server::hostile_text_name(h));
        events.clear();
        server->send_hostile(h);
        server->send({{"t", "ping"}, {"ts", "after"}}); // a marker: everything before it was read
        ASSERT_TRUE(pump([&] {
            const auto* pong = server->last_of("pong");
            return pong && pong->json["ts"] == "after";
        }));
        // Without this the "after" pong of this round would satisfy the next round's wait at once,
        // before its hostile text had been read.
        server->clear_records();
        EXPECT_TRUE(net->is_online());
        // An offer is the one thing that may come of them: 1e308 seconds to accept, cut to a day.
        if (h == test_server::HostileText::HugeNumbers) {
            EXPECT_EQ(events, (std::vector<std::string>{"offer_changed"}));
        } else {
            EXPECT_TRUE(events.empty()) << events.front();
        }
    }
    // Of all that, only the unknown type reaches the match; texts arrive exactly as sent.
    EXPECT_EQ(match->order, (std::vector<std::string>{"no_such_message"}));
    EXPECT_FALSE(net->in_lobby());
    ASSERT_TRUE(net->offer());
    // Exact equality works because the clock is a fake one. The cut leaves 24 * 3600 * 1000 =
    // 86,400,000 ms.
    EXPECT_EQ(net->offer()->until, clock.now() + 24 * 3600 * 1000.0);
    EXPECT_EQ(net->offer()->accepted, 0);
    EXPECT_EQ(chats, 2);
    // The lengths are given because a plain literal would stop at its first zero byte. The second
    // text is 4 + 1 + 1 + 1 + 4 + 3 + 2 = 16 bytes, counting "line", three control bytes, "[31m",
    // "red" and the line end.
    EXPECT_EQ(chat_texts[0], std::string("a\0b", 3) + "|" + std::string("line\0\x01\x1b[31mred\r\n", 16));
    EXPECT_EQ(chat_texts[1], "%s%n%x{0}|[b]bold[/b] <i>x</i> &amp; %d {name} {} %%");
    EXPECT_EQ(lobbies, 1);
}

// Unlike the texts above, these two can't be skipped over: the connection ends, with the ordinary
// lost connection text and no separate failure.
TEST_F(NetSession, RefusedTextsEndTheConnection) {
    for (test_server::HostileText h :
         {test_server::HostileText::Oversized, test_server::HostileText::InvalidUtf8}) {
        SCOPED_TRACE(test_server::hostile_text_name(h));
        start_server({});
        ASSERT_TRUE(sign_in());
        events.clear();
        server->send_hostile(h);
        ASSERT_TRUE(pump([&] { return net->status() == Net::Status::OFFLINE; }));
        EXPECT_EQ(events, (std::vector<std::string>{"disconnected:Lost connection to the server."}));
    }
}

// Listeners that end or restart the connection from inside a signal, while the message loop runs.
TEST_F(NetSession, ListenersMayReconnectInsideTheLoop) {
    ASSERT_TRUE(sign_in());
    int lobbies_seen = 0;
    net->lobby_changed.connect([&](const orvel::LobbyInfo& info) {
        ++lobbies_seen;
        // Ends the session while the signal that carries `info` is still being delivered, so the
        // reference must stay valid after the lobby state is reset.
        net->disconnect_from("left by a listener");
        EXPECT_EQ(info.name, "Kept"); // the record outlives the session it came from
    });
    // Three messages in one burst: the loop must stop at the first that ended the connection.
    server->send({{"t", "lobby"}, {"id", 1}, {"name", "Kept"}});
    server->send({{"t", "lobby"}, {"id", 2}, {"name", "Never"}});
    server->send({{"t", "chat"}, {"from", 1}, {"name", "x"}, {"text", "never"}});
    ASSERT_TRUE(pump([&] { return net->status() == Net::Status::OFFLINE; }));
    settle();
    EXPECT_EQ(lobbies_seen, 1);
    EXPECT_FALSE(net->in_lobby());
    EXPECT_EQ(events.back(), "disconnected:left by a listener");

    // A listener that signs in again from `disconnected`, when the server closes.
    net->lobby_changed.disconnect_all();
    ASSERT_TRUE(sign_in());
    bool again = false;
    net->disconnected.connect([&](const std::string&) {
        // Makes the listener act once; without it each later end would start yet another attempt.
        if (again) return;
        again = true;
        net->connect_to(server->address(), "Back");
    });
    server->close(1000, "restart");
    // Being online is not enough, because the old connection still counts as online until its
    // close is read. The flag shows that the end was signalled.
    ASSERT_TRUE(pump([&] { return again && net->is_online(); }));
    EXPECT_EQ(net->my_name(), "Back");
    EXPECT_TRUE(net->end_text().empty()) << "the new attempt started after the end was told";
}

TEST_F(NetSession, DebugPrintNeverShowsSecrets) {
    ASSERT_TRUE(sign_in());
    // Datagrams show as their kind and number only; snapshots not at all.
    ASSERT_TRUE(pump([&] { return !server->opened_datagrams(&peer()).empty(); }));
    server->send_udp(Bytes{2});
    server->send_snapshot(5, {}, test_server::Channel::Udp);
    // The queued snapshot proves that it arrived, so its absence from the printed lines means it
    // was left out and not that it was still on its way.
    ASSERT_TRUE(pump([&] { return net->queued() == 1; }));
    const auto count = [&](const std::string& text) {
        return std::count(debug_lines.begin(), debug_lines.end(), text);
    };
    EXPECT_EQ(count("NET > (datagram) keepalive 1"), 1);
    EXPECT_GE(count("NET < (datagram) keepalive"), 2);
    for (const std::string& line : debug_lines) {
        if (line.find("(datagram)") != std::string::npos) {
            EXPECT_TRUE(line == "NET < (datagram) keepalive" || line == "NET > (datagram) keepalive 1")
                << line;
        }
    }
    const std::string token = key_file();
    // Saved before the second welcome is built, which brings a key of its own; both must stay out
    // of the print.
    const std::string udp_key = peer().udp.key_hex();
    // Each call has its own password, so a failing search tells which message leaked it.
    net->create_lobby("Locked room", "hunter2-secret", true, {{"mode", "tdm"}});
    net->join_code("abc123", "another-secret");
    net->join_lobby(1, "third-secret");
    // A long welcome: the key must be masked before the text is cut.
    Json w = server->welcome_for(peer(), server->last_of("hello")->json);
    w["motd"] = std::string(400, 'm');
    const std::string second_key = w["udp"]["key"];
    server->send(w);
    ASSERT_TRUE(until_received("join"));
    // The second welcome gets no reply to wait for, so this gives it time to be read and printed.
    settle();
    ASSERT_GE(debug_lines.size(), 5u);
    bool saw_hello = false, saw_welcome = false;
    for (const std::string& line : debug_lines) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(line.starts_with("NET > ") || line.starts_with("NET < "));
        // The 6 is the length of the "NET > " prefix. The limit applies to the body and counts
        // characters, not bytes.
        EXPECT_LE(engine::utf8_length(line) - 6, Net::DEBUG_BODY);
        for (const std::string& secret : {token, udp_key, second_key, std::string("hunter2-secret"),
                                          std::string("another-secret"), std::string("third-secret")})
            EXPECT_EQ(line.find(secret), std::string::npos);
        // Finding no secret would also be true of an empty print. These two flags prove that both
        // messages were printed, with the masked field still in place.
        saw_hello |=
            line.starts_with("NET > {\"t\":\"hello\"") && line.find("\"token\":\"***\"") != std::string::npos;
        saw_welcome |=
            line.starts_with("NET < {\"t\":\"welcome\"") && line.find("\"key\":\"***\"") != std::string::npos;
    }
    EXPECT_TRUE(saw_hello);
    EXPECT_TRUE(saw_welcome);
    // Text that is not JSON is printed on one line.
    server->send_text("two\nlines\x1b");
    ASSERT_TRUE(pump([&] { return debug_lines.back().starts_with("NET < two"); }));
    // Control characters come out as visible escapes, so a server can't forge extra log lines or
    // send terminal commands through the print.
    EXPECT_EQ(debug_lines.back(), "NET < two\\x0alines\\x1b");
}

// The main menu signs in with a saved name, but never by itself after a connection was ended.
TEST_F(NetSession, MainMenuSignsInWithASavedNameButNotAfterAnEnd) {
    ::setenv("ORVEL_SERVER", server->address().c_str(), 1);
    // Builds a new menu each time, as any sign-in on its part happens when the scene is opened.
    auto open_menu = [&] {
        tree.set_current_scene(std::make_unique<orvel::MainMenu>(), std::string(orvel::Game::MENU_SCENE));
    };
    open_menu();
    EXPECT_EQ(net->status(), Net::Status::OFFLINE) << "no name saved";
    game->net_name = "Saved";
    open_menu();
    ASSERT_TRUE(pump([&] { return net->is_online(); }));
    EXPECT_EQ(net->my_name(), "Saved");
    open_menu(); // back from a match, still online: nothing to do
    // The count is per server, so a second sign-in from the reopened menu would raise it to 2.
    EXPECT_EQ(server->count_of("hello"), 1u);

    server->send({{"t", "kicked"}, {"reason", "Removed by the host"}});
    server->close(1000, "");
    ASSERT_TRUE(pump([&] { return !net->is_online(); }));
    open_menu();
    // Gives a wrongly started sign-in time to reach the server before the checks below.
    settle();
    EXPECT_EQ(net->status(), Net::Status::OFFLINE);
    // The reason must outlive the reopening of the menu; a new attempt would have cleared it.
    EXPECT_EQ(net->end_text(), "Removed by the host");
    EXPECT_EQ(server->count_of("hello"), 1u);
    ::unsetenv("ORVEL_SERVER");
}

TEST_F(NetSession, DebugPrintOnlyWhenAsked) {
    // Replaces the Net with one that has the print turned off; the lines gathered so far are then
    // dropped so that only this one is judged.
    make_net({.debug = false});
    debug_lines.clear();
    ASSERT_TRUE(sign_in());
    EXPECT_TRUE(debug_lines.empty());
}

} // namespace
} // namespace net_test
