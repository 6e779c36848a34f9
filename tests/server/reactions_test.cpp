// The built-in reactions as a client meets them, and replacing them.
#include "tests/server/reactions.h"
#include "tests/server/self_test_util.h"

#include <gtest/gtest.h>

namespace test_server {
namespace {

using namespace std::chrono_literals;

// Sends m and returns the types of the text messages that follow within a short while, with
// the messages themselves.
struct Replies {
    // types[i] names the type of msgs[i]. ask() appends to both vectors together, and of() relies
    // on that pairing to turn a position in one into a message in the other.
    std::vector<std::string> types;
    std::vector<Json> msgs;
    // The first message of that type wins. When there is none, the result refers to a static null
    // value, so the reference stays valid. Otherwise it points into msgs, so a test that keeps it,
    // as with lobbies below, must also keep the Replies in a variable.
    const Json& of(std::string_view type) const {
        static const Json none;
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i] == type) return msgs[i];
        return none;
    }
};
// expect is the least number of replies to wait for, not a limit. Whatever else arrives during the
// settling time is appended too, so comparing types with the full list also fails on a surplus
// reply.
Replies ask(RawClient& c, const Json& m, size_t expect) {
    // Messages left over from earlier steps would otherwise be counted as replies to m.
    c.inbox.clear();
    c.send(m);
    Replies r;
    // Used both as the condition of the pump and once more after it. Each call empties the inbox
    // into r and adds to what earlier calls collected.
    auto take = [&] {
        while (!c.inbox.empty()) {
            const auto j = engine::parse_json_object(c.inbox.front().data);
            c.inbox.pop_front();
            if (!j) continue;
            r.types.push_back(engine::json_get_string(*j, "t"));
            r.msgs.push_back(*j);
        }
        return r.types.size() >= expect;
    };
    c.pump(take);
    // With expect 0 the condition above holds from its first check, so these 20 ms are what a test
    // of silence rests on, such as "accept" with no offer held.
    pump_for([&] { c.step(); }, 20ms); // and nothing more
    take();
    return r;
}

using Types = std::vector<std::string>;

TEST(ServerReactions, LobbiesFromListToStart) {
    TestServer server;
    RawClient c(server);
    ASSERT_TRUE(c.sign_in());

    const Replies list = ask(c, {{"t", "list"}}, 1);
    ASSERT_EQ(list.types, Types{"lobbies"});
    const Json& lobbies = list.of("lobbies")["lobbies"];
    ASSERT_EQ(lobbies.size(), 3u);
    EXPECT_EQ(lobbies[0]["name"], "Open one");
    EXPECT_EQ(lobbies[1]["locked"], true);
    EXPECT_EQ(lobbies[2]["official"], true);
    EXPECT_EQ(lobbies[2]["joinable"], false);
    EXPECT_EQ(lobbies[2]["map"], "random");
    EXPECT_EQ(list.of("lobbies")["online"], 3);

    // The rows run in order on one connection and build on each other: "code" puts the client in a
    // lobby, the next row moves it to lobby 2, "start" is refused there because it is a guest, and
    // "leave" takes it out again. Rows 0 to 2 are also used by index further down.
    struct Step {
        const char* name;
        Json request;
        Types replies;
    } steps[] = {
        {"unknown lobby", {{"t", "join"}, {"lobby", 99}, {"password", ""}}, {"error"}},
        {"locked, wrong password", {{"t", "join"}, {"lobby", 2}, {"password", "nope"}}, {"error"}},
        {"not joinable", {{"t", "join"}, {"lobby", 3}, {"password", ""}}, {"error"}},
        {"code not upper-cased", {{"t", "join_code"}, {"code", "ab12cd"}, {"password", ""}}, {"error"}},
        {"code", {{"t", "join_code"}, {"code", "AB12CD"}, {"password", ""}}, {"joined", "lobby"}},
        {"locked, right password",
         {{"t", "join"}, {"lobby", 2}, {"password", "letmein"}},
         {"joined", "lobby"}},
        {"not the host", {{"t", "start"}}, {"error"}},
        {"leave", {{"t", "leave"}}, {"left"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const Replies r = ask(c, s.request, s.replies.size());
        EXPECT_EQ(r.types, s.replies);
    }
    // The table compares message types alone. The three refused joins are sent again here to tell
    // their reasons apart by the error code.
    EXPECT_EQ(ask(c, steps[0].request, 1).of("error")["code"], "not_found");
    EXPECT_EQ(ask(c, steps[1].request, 1).of("error")["code"], "bad_password");
    EXPECT_EQ(ask(c, steps[2].request, 1).of("error")["code"], "closed");

    // Create: the creator hosts; settings, team and start go round the members.
    const Json rules = {{"mode", "tdm"}, {"map", "yard"}, {"max_players", 4}};
    const Replies made = ask(
        c, {{"t", "create"}, {"name", "Mine"}, {"password", "pw"}, {"public", false}, {"rules", rules}}, 2);
    // The parentheses around Types{...} are needed because the preprocessor does not group by
    // braces. Without them the comma would split the list into two macro arguments.
    ASSERT_EQ(made.types, (Types{"joined", "lobby"}));
    const Json& info = made.of("lobby");
    EXPECT_EQ(info["id"], made.of("joined")["lobby"]);
    // The first player to sign in gets id 7 in these tests, and the second gets 8, as the kick in
    // the next test shows.
    EXPECT_EQ(info["host"], 7);
    EXPECT_EQ(info["locked"], true);
    EXPECT_EQ(info["public"], false);
    EXPECT_EQ(info["phase"], "waiting");
    ASSERT_EQ(info["players"].size(), 1u);
    EXPECT_EQ(info["players"][0]["host"], true);
    EXPECT_EQ(info["players"][0]["look"]["knife_skin"], "standard");
    EXPECT_EQ(ask(c, {{"t", "list"}}, 1).of("lobbies")["lobbies"].size(), 3u)
        << "a private lobby is not listed";

    // A settings message carries the complete rules object, not just the difference. The added
    // score_limit must then come back in the lobby and, below, in match_start.
    Json changed = rules;
    changed["score_limit"] = 25;
    EXPECT_EQ(ask(c, {{"t", "settings"}, {"rules", changed}}, 1).of("lobby")["rules"]["score_limit"], 25);
    EXPECT_EQ(ask(c, {{"t", "team"}, {"team", 1}}, 1).of("lobby")["players"][0]["team"], 1);
    const Replies start = ask(c, {{"t", "start"}}, 2);
    ASSERT_EQ(start.types, (Types{"lobby", "match_start"}));
    EXPECT_EQ(start.of("lobby")["phase"], "loading");
    // This compares the whole object, so a key that is dropped, added or altered between settings
    // and start makes it fail.
    EXPECT_EQ(start.of("match_start")["rules"], changed);
    EXPECT_EQ(start.of("match_start")["map"], "yard");
}

TEST(ServerReactions, TwoPlayersShareALobby) {
    TestServer server;
    RawClient host(server), guest(server);
    // The guest gives a key of its own, so it is a different player from the host. The && runs
    // left to right, so the host signs in first, and the ids 7 and 8 used below depend on that
    // order.
    ASSERT_TRUE(host.sign_in(hello_msg("Host")) &&
                guest.sign_in(hello_msg("Guest", "ffffffffffffffffffffffffffffffff")));
    const Replies made = ask(host,
                             {{"t", "create"},
                              {"name", "Room"},
                              {"password", ""},
                              {"public", true},
                              {"rules", {{"mode", "tdm"}, {"map", "yard"}}}},
                             2);
    const Json code = made.of("lobby")["code"];
    // Cleared before the guest joins, so that the "lobby" awaited from the host below is the one
    // the join causes and not the one from its own create.
    host.inbox.clear();
    const Replies joined = ask(guest, {{"t", "join_code"}, {"code", code}, {"password", ""}}, 2);
    ASSERT_EQ(joined.types, (Types{"joined", "lobby"}));
    EXPECT_EQ(joined.of("lobby")["players"].size(), 2u);
    EXPECT_EQ(joined.of("lobby")["players"][1]["team"], 1) << "teams are balanced";
    ASSERT_TRUE(host.next("lobby")) << "the host hears of the guest";

    // Chat reaches both, exactly as typed; markup is not the server's business either.
    guest.inbox.clear();
    // Brackets, angle brackets, an entity and a format specifier: escaping, unescaping, stripping
    // or formatting on the way would each change this text.
    const std::string text = "[b]x[/b] <i> &amp; %s";
    ask(host, {{"t", "chat"}, {"text", text}, {"team", false}}, 1);
    const auto heard = guest.next("chat");
    ASSERT_TRUE(heard);
    EXPECT_EQ((*heard)["text"], text);
    EXPECT_EQ((*heard)["from"], 7);
    EXPECT_EQ((*heard)["name"], "Host");

    // Kick: the guest is told it left; the host sees the lobby without it.
    const Replies kick = ask(host, {{"t", "kick"}, {"player", 8}}, 1);
    EXPECT_EQ(kick.of("lobby")["players"].size(), 1u);
    const auto left = guest.next("left");
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["reason"], "Kicked by the host");

    // A player whose connection ends leaves the lobby too.
    RawClient third(server);
    ASSERT_TRUE(third.sign_in(hello_msg("Third", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee")));
    EXPECT_EQ(ask(third, {{"t", "join_code"}, {"code", code}, {"password", ""}}, 2).types,
              (Types{"joined", "lobby"}));
    third.ws.close();
    ASSERT_TRUE(third.pump([&] { return third.ws.state() == engine::WebSocketState::Closed; }));
    std::optional<Json> after; // the lobby with the third player may still be on its way first
    // The join of the third player gives a lobby with two players, and its departure one with a
    // single player. Those with two are skipped. If no further message comes, after is empty, the
    // loop ends and the assertion reports it.
    do {
        after = host.next("lobby");
    } while (after && (*after)["players"].size() == 2);
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["players"].size(), 1u);
}

TEST(ServerReactions, MatchmakingAndTheOffer) {
    TestServer server;
    RawClient c(server);
    ASSERT_TRUE(c.sign_in());
    const Replies q = ask(c, {{"t", "queue"}, {"queue", "casual"}}, 1);
    EXPECT_EQ(q.of("queue")["name"], "Casual");
    EXPECT_EQ(q.of("queue")["waiting"], 1);
    EXPECT_EQ(ask(c, {{"t", "queue"}, {"queue", "nope"}}, 1).of("error")["code"], "bad_queue");
    EXPECT_TRUE(ask(c, {{"t", "accept"}}, 0).types.empty()) << "no offer held";

    // The test makes the offer itself, to the first connection, instead of waiting for the queue
    // to fill. The "comp" and 15 given here come back as the mode in match_start and as accept_in.
    reactions::offer_match(server, server.peer(0), "comp", 2, 15);
    const auto found = c.next("match_found");
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)["accept_in"], 15.0);
    const Replies accepted = ask(c, {{"t", "accept"}}, 2);
    // One accept brings both the status and the match, in this order. No second client has to
    // accept.
    ASSERT_EQ(accepted.types, (Types{"accept_status", "match_start"}));
    EXPECT_EQ(accepted.of("match_start")["rules"]["mode"], "comp");
    EXPECT_EQ(ask(c, {{"t", "unqueue"}}, 1).types, Types{"queue_left"});
}

TEST(ServerReactions, SurvivalThroughAPrivateLobby) {
    TestServer server;
    RawClient c(server);
    ASSERT_TRUE(c.sign_in());
    // With max_players at 1 the creator fills the lobby alone and, being its host, can start at
    // once.
    const Json rules = {{"mode", "survival"}, {"map", "yard"}, {"max_players", 1}};
    const Replies made = ask(
        c, {{"t", "create"}, {"name", "Survival"}, {"password", ""}, {"public", false}, {"rules", rules}}, 2);
    EXPECT_EQ(made.types, (Types{"joined", "lobby"}));
    const Replies start = ask(c, {{"t", "start"}}, 2);
    ASSERT_EQ(start.types, (Types{"lobby", "match_start"}));
    EXPECT_EQ(start.of("match_start")["rules"], rules);
}

TEST(ServerReactions, AccountShopByToken) {
    TestServer server;
    {
        // The block ends the first connection before the second sign-in. The account seen there
        // must therefore come from what the server keeps under the key, not from a live client.
        RawClient c(server);
        ASSERT_TRUE(c.sign_in());
        // credits is the running balance, so the order of the rows matters: "rifle" leaves 500,
        // "smg" takes 400 and leaves 100, and the refused purchases after it leave 100 untouched.
        struct Case {
            const char* item;
            Types replies;
            int credits; // after it
        } cases[] = {
            {"rifle", {"account", "shop_ok"}, 500}, // owned already: nothing spent
            {"smg", {"account", "shop_ok"}, 100},   {"sniper", {"error"}, 100}, {"carbon", {"error"}, 100},
            {"no_such_gun", {"error"}, 100},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.item);
            const Replies r = ask(c, {{"t", "shop_buy"}, {"item", k.item}}, k.replies.size());
            EXPECT_EQ(r.types, k.replies);
            if (r.types[0] == "error") {
                EXPECT_EQ(r.of("error")["code"], "shop");
            }
            // Read from the server's state and not from a reply, because a refused purchase sends
            // no account message to look at.
            EXPECT_EQ(server.state().account("0123456789abcdef0123456789abcdef")["credits"], k.credits);
        }
        // The part of the slot after the colon names the weapon, and the item is filed under it.
        // The slot "knife_skin" below names no knife, and its skin ends up under "knife_combat".
        const Replies eq = ask(c, {{"t", "equip"}, {"slot", "skin:rifle"}, {"item", "carbon"}}, 1);
        EXPECT_EQ(eq.of("account")["skin"]["rifle"], "carbon");
        EXPECT_EQ(ask(c, {{"t", "equip"}, {"slot", "knife_skin"}, {"item", "fade"}}, 1)
                      .of("account")["knife_skin"]["knife_combat"],
                  "fade");
        EXPECT_EQ(ask(c, {{"t", "equip"}, {"slot", "hat"}, {"item", "x"}}, 1).of("error")["code"],
                  "bad_message");
    }
    // The same key next time: the same account.
    RawClient again(server);
    const auto w = again.sign_in();
    ASSERT_TRUE(w);
    EXPECT_EQ((*w)["account"]["credits"], 100);
    // "rifle" appears once although it was bought again, and none of the refused items were added.
    EXPECT_EQ((*w)["account"]["guns"], Json::array({"rifle", "smg"}));
}

TEST(ServerReactions, ReplacedWrappedSilencedRestored) {
    TestServer server;
    RawClient c(server);
    ASSERT_TRUE(c.sign_in());
    server.on("list", [](const Context& ctx) {
        ctx.send({{"t", "lobbies"}, {"online", 99}, {"lobbies", Json::array()}});
    });
    EXPECT_EQ(ask(c, {{"t", "list"}}, 1).of("lobbies")["online"], 99);
    // Registering again for the same type replaces the reaction above. The chat is sent before
    // run_default, so it must arrive ahead of the built-in "lobbies".
    server.on("list", [](const Context& ctx) {
        ctx.send({{"t", "chat"}, {"from", 1}, {"name", "srv"}, {"text", "first"}, {"team", false}});
        ctx.run_default();
    });
    EXPECT_EQ(ask(c, {{"t", "list"}}, 2).types, (Types{"chat", "lobbies"}));
    server.ignore("list");
    EXPECT_TRUE(ask(c, {{"t", "list"}}, 0).types.empty());
    // The three are the replaced, the wrapped and the ignored request. The one after restore has
    // not been sent yet.
    EXPECT_EQ(server.count_of("list"), 3u) << "an ignored message is still recorded";
    server.restore("list");
    EXPECT_EQ(ask(c, {{"t", "list"}}, 1).of("lobbies")["online"], 3);
    // A reaction for a type with no built-in one.
    server.on("fire", [](const Context& ctx) {
        ctx.send({{"t", "hit_confirm"}, {"killed", false}, {"head", true}});
    });
    EXPECT_EQ(ask(c, {{"t", "fire"}, {"seq", 1}}, 1).of("hit_confirm")["head"], true);
}

} // namespace
} // namespace test_server
