// Net's requests, session state and routing against the scripted test server: lobbies, chat,
// matchmaking and the offer, the shop and equipment through Game's request seam, survival's
// private lobby, the match start and the return to the menu, the routing queue, and the datagram
// channel end to end.
#include "game/core/game.h"
#include "game/scenes.h"
#include "tests/game/online/net_fixture.h"

#include <numeric>

namespace net_test {
namespace {

using orvel::Net;
using test_server::Channel;
using test_server::UdpFault;
namespace reactions = test_server::reactions;

// Base of the tests here: each one begins signed in, with an empty event log. The log holds
// signals as text, such as "search_changed" or "failed:code:message", and comparing it whole also
// catches signals that should not have come.
class NetRequests : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        ASSERT_TRUE(sign_in());
        events.clear();
    }
    // Dereferences the record without a check, so a test must first wait for something that proves
    // the message arrived.
    const Json& last(std::string_view type) { return server->last_of(type)->json; }
    // The server's lobby a test created, and another member in it.
    void add_member(int64_t lobby, int64_t id, const char* name, int team) {
        // Edits the server's lobby directly, with no second client joining. The broadcast is what
        // tells the client, so callers must wait for the roster to change. A failed ASSERT leaves
        // only this helper, not the test.
        test_server::Lobby* l = server->state().lobby(lobby);
        ASSERT_NE(l, nullptr);
        l->players.push_back({.id = id, .name = name, .team = team});
        server->broadcast_lobby(*l);
    }
    std::vector<int64_t> roster_ids() {
        std::vector<int64_t> ids;
        for (const orvel::RosterEntry& e : net->players()) ids.push_back(e.id);
        return ids;
    }
};

TEST_F(NetRequests, LobbyListKeepsGoodEntriesAndDropsBadOnes) {
    std::vector<orvel::LobbySummary> got;
    // -1 means that no answer has come yet. Zero cannot serve for that, because it is a valid
    // count and is what the second half of the test expects.
    int64_t online = -1;
    net->lobbies_listed.connect([&](const std::vector<orvel::LobbySummary>& l, int64_t n) {
        got = l;
        online = n;
    });
    net->list_lobbies();
    ASSERT_TRUE(pump([&] { return online >= 0; }));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(online, 3);
    EXPECT_EQ(got[0].name, "Open one");
    EXPECT_EQ(got[0].mode, "tdm");
    EXPECT_TRUE(got[0].joinable);
    EXPECT_TRUE(got[1].locked);
    EXPECT_TRUE(got[2].official);
    EXPECT_FALSE(got[2].joinable);
    EXPECT_EQ(got[2].map, "random");
    EXPECT_EQ(got[2].mods, (std::vector<std::string>{"Gravity x0.5"}));

    // One entry short of a required key, one of the wrong type, one no object: only they go.
    server->on("list", [](const test_server::Context& c) {
        Json good = test_server::ServerState::summary(*c.server.state().lobby(1));
        // Each bad entry is a copy of the good one with a single thing wrong, so its loss can have
        // only that cause.
        Json no_phase = good, text_id = good;
        no_phase.erase("phase");
        text_id["id"] = "1";
        Json minimal = {{"id", 4},        {"name", "n"}, {"mode", "ffa"},     {"map", "yard"},
                        {"players", 2.9}, {"max", 8},    {"phase", "waiting"}};
        // Of the five entries the first, third and fourth must go, leaving lobby 1 and lobby 4 in
        // the order they were sent.
        c.send({{"t", "lobbies"}, {"lobbies", Json::array({no_phase, good, 7, text_id, minimal})}});
    });
    // Set back before asking again; the 3 from the first answer would otherwise end the wait at
    // once, with the old list still in place.
    online = -1;
    net->list_lobbies();
    ASSERT_TRUE(pump([&] { return online >= 0; }));
    EXPECT_EQ(online, 0); // absent
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 1);
    EXPECT_EQ(got[1].id, 4);
    EXPECT_EQ(got[1].players, 2); // whole numbers are truncated
    EXPECT_TRUE(got[1].joinable); // true when absent
    EXPECT_TRUE(got[1].mods.empty());
}

TEST_F(NetRequests, CreateRunAndLeaveALobby) {
    std::vector<int64_t> joined;
    std::vector<std::string> left;
    int lobby_changes = 0;
    net->joined_lobby.connect([&](int64_t id) { joined.push_back(id); });
    net->left_lobby.connect([&](const std::string& r) { left.push_back(r); });
    net->lobby_changed.connect([&](const orvel::LobbyInfo&) { ++lobby_changes; });

    const Json rules = {{"mode", "tdm"}, {"map", "yard"}, {"max_players", 6}, {"gravity_mult", 0.5}};
    net->create_lobby("Room <b>", "", true, rules);
    // Creating only sends a request. The client is in a lobby once the server has answered, so
    // every check on the lobby comes after this wait.
    ASSERT_TRUE(pump([&] { return net->in_lobby(); }));
    EXPECT_EQ(
        last("create"),
        (Json{{"t", "create"}, {"name", "Room <b>"}, {"password", ""}, {"public", true}, {"rules", rules}}));
    EXPECT_EQ(joined, (std::vector<int64_t>{10}));
    EXPECT_EQ(lobby_changes, 1);
    EXPECT_EQ(net->lobby()->name, "Room <b>");
    EXPECT_EQ(net->lobby()->code, "NEW001");
    EXPECT_TRUE(net->is_host());
    EXPECT_EQ(net->rules(), rules);
    EXPECT_EQ(net->player_name(7), "Tester");
    EXPECT_EQ(net->my_team(), 0);

    // The host's changes come back as the whole lobby.
    net->set_rules({{"mode", "ffa"}, {"map", "yard"}});
    // The client does not apply its own change early: the new mode shows when the server sends the
    // lobby back, hence the wait instead of a direct check.
    ASSERT_TRUE(pump([&] { return net->rules().value("mode", "") == "ffa"; }));
    net->set_team(1);
    ASSERT_TRUE(pump([&] { return net->my_team() == 1; }));
    add_member(10, 8, "Bea", 0);
    add_member(10, 9, "Cid", 1);
    ASSERT_TRUE(pump([&] { return net->players().size() == 3; }));
    net->kick(9);
    // Compares ids and their order, so the kick must take out 9 and leave the other two as they
    // stood.
    ASSERT_TRUE(pump([&] { return roster_ids() == std::vector<int64_t>{7, 8}; }));
    EXPECT_EQ(last("kick")["player"], 9);
    net->transfer_host(8);
    ASSERT_TRUE(pump([&] { return !net->is_host(); }));
    EXPECT_EQ(net->lobby()->host, 8);
    // Player 9 was kicked above. An id outside the roster gives team -1, the name "?" and a null
    // entry, so a caller of player() must check for null.
    EXPECT_EQ(net->team_of(9), -1);
    EXPECT_EQ(net->player_name(9), "?");
    EXPECT_EQ(net->player(9), nullptr);

    // The loadout is only recorded; stop is the host's, so this one is refused.
    net->set_loadout("smg");
    net->stop_match();
    // The refusal also orders the checks: the loadout was sent before the stop request on the same
    // connection, so it has been received by now. That the log holds just this one entry shows
    // that none of the earlier requests failed.
    ASSERT_TRUE(pump([&] { return !events.empty(); }));
    EXPECT_EQ(last("loadout")["gun"], "smg");
    EXPECT_EQ(events, (std::vector<std::string>{"failed:not_host:Only the host can do that"}));

    net->leave_lobby();
    ASSERT_TRUE(pump([&] { return !net->in_lobby(); }));
    EXPECT_EQ(left, (std::vector<std::string>{""}));
    EXPECT_TRUE(net->players().empty());
    EXPECT_EQ(net->rules(), Json::object());
    EXPECT_EQ(game->mode, "menu"); // "left" in the menus only clears the lobby
}

TEST_F(NetRequests, JoiningByIdAndCode) {
    net->join_lobby(2, "wrong");
    ASSERT_TRUE(pump([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"failed:bad_password:Wrong password"}));
    EXPECT_EQ(last("join"), (Json{{"t", "join"}, {"lobby", 2}, {"password", "wrong"}}));
    net->join_lobby(2, "letmein");
    ASSERT_TRUE(pump([&] { return net->in_lobby(); }));
    EXPECT_EQ(net->lobby()->id, 2);
    EXPECT_FALSE(net->is_host());
    // Codes go without their blanks, upper-cased.
    net->join_code("  ab12cd\t");
    ASSERT_TRUE(pump([&] { return net->lobby()->id == 1; }));
    EXPECT_EQ(last("join_code"), (Json{{"t", "join_code"}, {"code", "AB12CD"}, {"password", ""}}));

    // An official lobby belongs to no one, even when its "host" names the player.
    Json official = test_server::ServerState::info(*server->state().lobby(3));
    // 7 is the player's own id, so comparing ids alone would make it the host; the official flag
    // has to be weighed too.
    official["host"] = 7;
    server->send(official);
    ASSERT_TRUE(pump([&] { return net->lobby()->id == 3; }));
    EXPECT_TRUE(net->lobby()->official);
    EXPECT_FALSE(net->is_host());
}

TEST_F(NetRequests, ChatTextTravelsAsTyped) {
    std::vector<std::string> heard;
    net->chat_received.connect(
        [&](int64_t from, const std::string& name, const std::string& text, bool team) {
            heard.push_back(std::to_string(from) + "|" + name + "|" + text + "|" + (team ? "team" : "all"));
        });
    // Colour tags, HTML, printf specifiers, braces and a non-ASCII letter: any step that
    // interprets or escapes the text would change it and break the comparison.
    const std::string text = "[color=red]gg[/color] <b>%s%n</b> {name} \u00e9";
    net->send_chat(text, true);
    net->send_chat("plain");
    // The server sends chat back to its sender, so both lines are heard here. The second leaves
    // out the team argument and goes to all.
    ASSERT_TRUE(pump([&] { return heard.size() == 2; }));
    EXPECT_EQ(server->messages_of("chat")[0]->json["text"], text);
    EXPECT_EQ(heard[0], "7|Tester|" + text + "|team");
    EXPECT_EQ(heard[1], "7|Tester|plain|all");
}

TEST_F(NetRequests, MatchmakingSearchAndOffer) {
    net->find_match("casual");
    ASSERT_TRUE(pump([&] { return net->search().has_value(); }));
    EXPECT_EQ(last("queue")["queue"], "casual");
    EXPECT_EQ(net->search()->name, "Casual");
    EXPECT_EQ(net->search()->waiting, 1);
    EXPECT_EQ(net->search()->since, clock.now());
    // 75400 ms are 75 whole seconds; the rest is cut off.
    clock.advance(75400);
    EXPECT_EQ(net->search_time(), 75);

    // Each case: what the server sends, the signals it gives, and then the state.
    struct Case {
        // The cases are not independent. They run in order on one connection, and each starts from
        // the search and offer the one before it left, so moving or removing a case changes what
        // the later ones see.
        const char* name;
        Json msg;
        std::vector<std::string> events;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"same queue keeps the clock",
         {{"t", "queue"}, {"queue", "casual"}, {"name", "Casual 2"}, {"waiting", 3}},
         {"search_changed"},
         [&] {
             // A second "queue" message for the same queue updates the name and the number waiting
             // but keeps the start time, so the 75 seconds stand.
             EXPECT_EQ(net->search_time(), 75);
             EXPECT_EQ(net->search()->waiting, 3);
             EXPECT_EQ(net->search()->name, "Casual 2");
         }},
        {"status",
         {{"t", "queue_status"}, {"waiting", 5}},
         {"search_changed"},
         [&] { EXPECT_EQ(net->search()->waiting, 5); }},
        {"another queue restarts it",
         {{"t", "queue"}, {"queue", "ffa"}, {"name", "Free For All"}},
         {"search_changed"},
         [&] {
             // A different queue starts the clock anew. The message has no "waiting", which then
             // counts as 1, the player itself.
             EXPECT_EQ(net->search_time(), 0);
             EXPECT_EQ(net->search()->waiting, 1);
         }},
        {"accept status without an offer", {{"t", "accept_status"}, {"accepted", 1}}, {}, [&] {}},
        {"found",
         {{"t", "match_found"},
          {"queue", "ffa"},
          {"name", "Free For All"},
          {"total", 4},
          {"accept_in", 12.5}},
         {"offer_changed"},
         [&] {
             // Inside a lambda an ASSERT returns only from the lambda; it protects the
             // dereferences below it, and the loop goes on with the next case.
             ASSERT_TRUE(net->offer());
             EXPECT_EQ(net->offer()->total, 4);
             EXPECT_EQ(net->offer()->accepted, 0);
             EXPECT_FALSE(net->offer()->accepted_me);
             // accept_in is in seconds and the deadline in clock milliseconds, so 12.5 becomes
             // 12500 from now.
             EXPECT_EQ(net->offer()->until, clock.now() + 12500);
         }},
        {"accept status",
         {{"t", "accept_status"}, {"accepted", 2}},
         {"offer_changed"},
         [&] { EXPECT_EQ(net->offer()->accepted, 2); }},
        {"cancelled, the search stays",
         {{"t", "match_cancelled"}, {"reason", "A player did not accept"}},
         {"offer_changed"},
         [&] {
             EXPECT_FALSE(net->offer());
             // A cancelled offer does not end the search: the player goes on waiting in the same
             // queue without asking again.
             EXPECT_TRUE(net->search());
             EXPECT_EQ(net->last_error(), "A player did not accept");
         }},
        {"cancelled without a reason empties last_error",
         {{"t", "match_cancelled"}},
         {"offer_changed"},
         [&] { EXPECT_EQ(net->last_error(), ""); }},
        {"left with a reason",
         {{"t", "queue_left"}, {"reason", "Queue closed"}},
         {"search_changed", "offer_changed"},
         [&] {
             // Leaving the queue gives both signals even though the offer was already gone, so a
             // listener cannot take offer_changed as proof that there was an offer.
             EXPECT_FALSE(net->search());
             EXPECT_EQ(net->search_time(), 0);
             EXPECT_EQ(net->last_error(), "Queue closed");
         }},
        {"status while not searching", {{"t", "queue_status"}, {"waiting", 9}}, {}, [&] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        server->send(c.msg);
        // The ping carries the case's name and the pong must return it, so the wait cannot be met
        // by an earlier case's pong. This needs every case name to be different.
        server->send({{"t", "ping"}, {"ts", c.name}}); // everything before it has been handled
        ASSERT_TRUE(
            pump([&] { return server->last_of("pong") && server->last_of("pong")->json["ts"] == c.name; }));
        // Compared before check() runs, and as a whole list, so both a missing and an extra signal
        // fail. For the two cases that must do nothing this is the entire test.
        EXPECT_EQ(events, c.events);
        c.check();
    }

    // Accepting without an offer only sends.
    events.clear();
    net->accept_match();
    ASSERT_TRUE(until_received("accept"));
    EXPECT_TRUE(events.empty());

    // An offer accepted: marked at once; the server's start ends search and offer.
    net->find_match("casual");
    // The search must be in place before the server makes its offer, since the end of both is
    // checked below.
    ASSERT_TRUE(pump([&] { return net->search().has_value(); }));
    reactions::offer_match(*server, peer(), "casual");
    ASSERT_TRUE(pump([&] { return net->offer().has_value(); }));
    int starts = 0;
    game->online_starting.connect([&] { ++starts; });
    events.clear();
    net->accept_match();
    // Set by accept_match() itself, before the server can have answered, so that the player sees
    // the acceptance at once.
    EXPECT_TRUE(net->offer()->accepted_me);
    EXPECT_EQ(events, (std::vector<std::string>{"offer_changed"}));
    ASSERT_TRUE(pump([&] { return starts == 1; }));
    // The first entry is the local mark, the second the server's count of acceptances. The last
    // two come from the match start, which clears the search and the offer and signals each.
    EXPECT_EQ(events, (std::vector<std::string>{"offer_changed", "offer_changed", "search_changed",
                                                "offer_changed"}));
    EXPECT_FALSE(net->search());
    EXPECT_FALSE(net->offer());

    // Cancelling a search: the server's answer ends it.
    net->find_match("wingman");
    ASSERT_TRUE(pump([&] { return net->search().has_value(); }));
    events.clear();
    net->stop_search();
    // stop_search() only asks; the search stays until the server's answer arrives.
    ASSERT_TRUE(pump([&] { return !net->search(); }));
    EXPECT_EQ(last("unqueue"), (Json{{"t", "unqueue"}}));
    EXPECT_EQ(events, (std::vector<std::string>{"search_changed", "offer_changed"}));

    // The end of a connection clears a search and an offer, and says so.
    net->find_match("ffa");
    reactions::offer_match(*server, peer(), "ffa");
    ASSERT_TRUE(pump([&] { return net->search() && net->offer(); }));
    events.clear();
    server->close(1000, "");
    ASSERT_TRUE(pump([&] { return !net->is_online(); }));
    // The search and the offer are cleared before "disconnected" is given, so whoever handles that
    // signal already finds neither.
    EXPECT_EQ(events, (std::vector<std::string>{"search_changed", "offer_changed",
                                                "disconnected:Lost connection to the server."}));
}

TEST_F(NetRequests, ShopAndEquipThroughGamesRequests) {
    std::vector<std::string> done;
    net->shop_done.connect([&](const std::string& item) { done.push_back(item); });
    int accounts = 0;
    game->account_changed.connect([&] { ++accounts; });

    game->buy("smg");
    ASSERT_TRUE(pump([&] { return !done.empty(); }));
    EXPECT_EQ(last("shop_buy"), (Json{{"t", "shop_buy"}, {"item", "smg"}}));
    EXPECT_EQ(done, (std::vector<std::string>{"smg"}));
    EXPECT_EQ(game->credits, 100);
    EXPECT_TRUE(game->owns_gun("smg"));
    // One purchase gives one account signal, although it changes both the credits and the owned
    // guns. The later waits for 2 and 3 rely on this count.
    EXPECT_EQ(accounts, 1);
    EXPECT_FALSE(game->account.has("t")) << "the record without its message type";

    game->buy("anvil");
    // Waits on the log because a refused purchase brings no account record. The credits must then
    // still be 100.
    ASSERT_TRUE(pump([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"failed:shop:Not enough credits"}));
    EXPECT_EQ(game->credits, 100);

    game->equip("knife", "knife_karambit");
    ASSERT_TRUE(pump([&] { return accounts == 2; }));
    EXPECT_EQ(last("equip"), (Json{{"t", "equip"}, {"slot", "knife"}, {"item", "knife_karambit"}}));
    EXPECT_EQ(game->melee, "knife_karambit");
    // A slot may name a gun after "skin:"; the skin is then stored under that gun's own key, here
    // "rifle".
    game->equip("skin:rifle", "carbon");
    ASSERT_TRUE(pump([&] { return accounts == 3; }));
    EXPECT_EQ(game->gun_skin.at("rifle"), "carbon");

    // Signed out, the requests go nowhere.
    net->disconnect_from();
    // Cleared after the disconnection, so the earlier purchases are not mistaken for requests sent
    // while signed out.
    server->clear_records();
    game->buy("smg");
    game->equip("knife", "fists");
    settle();
    EXPECT_TRUE(server->messages().empty());
}

TEST_F(NetRequests, RewardNeedsAllItsFields) {
    std::vector<std::string> rewards;
    net->reward.connect([&](int64_t credits, int64_t kills, bool won) {
        rewards.push_back(std::to_string(credits) + "/" + std::to_string(kills) + "/" +
                          (won ? "won" : "lost"));
    });
    server->send({{"t", "reward"}, {"credits", 35.9}, {"kills", 2}, {"won", false}});
    server->send({{"t", "reward"}, {"credits", 35}, {"kills", 2}});
    server->send({{"t", "reward"}, {"credits", 10}, {"kills", 1}, {"won", true}});
    // The incomplete reward was sent between the two good ones. Since messages are read in order,
    // the arrival of the third shows that the second was read and gave no signal.
    ASSERT_TRUE(pump([&] { return rewards.size() == 2; }));
    EXPECT_EQ(rewards, (std::vector<std::string>{"35/2/lost", "10/1/won"}));
}

TEST_F(NetRequests, QueriesOfTheWelcome) {
    ASSERT_EQ(net->welcome().weapons.size(), 23u);
    EXPECT_EQ(net->weapon_index("rifle"), 9);
    // An unknown weapon gives 0, which is also the pistol's index, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(net->weapon_index("no_such_gun"), 0);
    EXPECT_EQ(net->weapon_id(0), "pistol");
    EXPECT_EQ(net->weapon_id(22), "grenade");
    // With 23 weapons the valid numbers are 0 to 22. One past the end and -1 both give an empty id
    // instead of reading outside the list.
    EXPECT_EQ(net->weapon_id(23), "");
    EXPECT_EQ(net->weapon_id(-1), "");
    ASSERT_NE(net->preset("ffa"), nullptr);
    EXPECT_EQ(net->preset("ffa")->rules["mode"], "ffa");
    EXPECT_EQ(net->preset("nope"), nullptr);
    EXPECT_EQ(net->welcome().prices.at("rifle"), 2700);
    ASSERT_EQ(net->welcome().shop.size(), 4u);
    EXPECT_EQ(net->welcome().shop[3].items, (std::vector<std::string>{"kevlar", "helmet", "kit", "grenade"}));

    // A bad weapon entry keeps its place, so the numbers after it stay right.
    server->on("hello", [](const test_server::Context& c) {
        Json w = c.server.welcome_for(c.peer, c.msg);
        // The 5 is no weapon id, yet it keeps slot 1 with an empty id. Removing it would move the
        // rifle from 2 to 1, and every number the server sends after it would name the wrong gun.
        w["weapons"] = Json::array({"pistol", 5, "rifle"});
        w["tick_rate"] = 0;
        c.send(w);
    });
    // The changed answer to "hello" takes effect only with a new sign-in, which replaces the whole
    // welcome.
    ASSERT_TRUE(sign_in());
    EXPECT_EQ(net->weapon_index("rifle"), 2);
    EXPECT_EQ(net->weapon_id(1), "");
    EXPECT_EQ(net->welcome().tick_rate, 128) << "out of range: the default";
}

TEST_F(NetRequests, RequestsWhileSignedOutAreDropped) {
    net->disconnect_from();
    server->clear_records();
    net->list_lobbies();
    net->create_lobby("x", "pw", true, Json::object());
    net->find_match("casual");
    net->send_chat("hi");
    // The general send() is held to the same rule as the named requests.
    net->send({{"t", "anything"}});
    settle();
    EXPECT_TRUE(server->messages().empty());
}

// --- Survival --------------------------------------------------------------------------------

TEST_F(NetRequests, SurvivalThroughAPrivateLobby) {
    // The player begins in another lobby on purpose, so that starting survival has to leave it
    // first.
    net->create_lobby("Before", "", true, {{"mode", "tdm"}});
    ASSERT_TRUE(pump([&] { return net->in_lobby(); }));
    server->clear_records();
    int starts = 0;
    game->online_starting.connect([&] { ++starts; });

    net->start_survival("quarry");
    // The wish is remembered on the client as soon as it is made, before the server has answered
    // anything.
    EXPECT_TRUE(net->survival_pending());
    ASSERT_TRUE(pump([&] { return starts == 1; }));
    std::vector<std::string> sent;
    for (const test_server::ClientMessage& m : server->messages()) sent.push_back(m.type);
    // The order matters: the old lobby is left before the private one is created, and the start is
    // asked for last, when the new lobby exists.
    EXPECT_EQ(sent, (std::vector<std::string>{"leave", "create", "start"}));
    EXPECT_EQ(last("create"),
              (Json{{"t", "create"},
                    {"name", "Survival"},
                    {"password", ""},
                    {"public", false},
                    {"rules", {{"mode", "survival"}, {"map", "quarry"}, {"max_players", 1}}}}));
    // The wish is used up by the start. If it stayed, the next lobby the player joined would be
    // started as well.
    EXPECT_FALSE(net->survival_pending());
    EXPECT_EQ(game->mode, "online");
    EXPECT_EQ(game->map_id, "quarry");
    EXPECT_EQ(game->net_rules.get("mode").as_string(), "survival");
}

TEST_F(NetRequests, NoSurvivalStartBySurpriseAfterAnErrorOrAnEnd) {
    server->on("create", [](const test_server::Context& c) {
        c.send({{"t", "error"}, {"code", "too_many"}, {"msg", "up to 4"}});
    });
    net->start_survival("yard");
    ASSERT_TRUE(pump([&] { return !events.empty(); }));
    // The text is the client's own: for "too_many" it replaces the server's "up to 4" with a full
    // sentence.
    EXPECT_EQ(events, (std::vector<std::string>{"failed:too_many:Survival is for up to 4 players."}));
    EXPECT_FALSE(net->survival_pending());
    // A later "joined" is just a joined lobby.
    server->restore("create");
    net->create_lobby("Mine", "", true, {{"mode", "tdm"}});
    ASSERT_TRUE(pump([&] { return net->in_lobby(); }));
    // Time for a start request sent by mistake to arrive. A pending flag that survived the error
    // would send one when this ordinary lobby is joined.
    settle();
    EXPECT_EQ(server->count_of("start"), 0u);

    // A pending start does not outlive the connection it was asked on.
    server->ignore("create");
    net->start_survival("yard");
    EXPECT_TRUE(net->survival_pending());
    net->disconnect_from();
    EXPECT_FALSE(net->survival_pending());
    ASSERT_TRUE(sign_in());
    server->restore("create");
    net->create_lobby("After", "", true, {{"mode", "tdm"}});
    ASSERT_TRUE(pump([&] { return net->in_lobby(); }));
    settle();
    EXPECT_EQ(server->count_of("start"), 0u);
}

// --- The match start, the world and the return to the menu -----------------------------------

class NetWorld : public NetRequests {
protected:
    // Counted from the moment SetUp connects the signal, so a test can wait for its first or
    // second start.
    int starts = 0;
    void SetUp() override {
        NetRequests::SetUp();
        game->online_starting.connect([this] { ++starts; });
    }
    // The world scene stands (the real one comes with the world's own code).
    void enter_world() {
        tree.set_current_scene(std::make_unique<engine::Node>("World"),
                               std::string(orvel::Game::WORLD_SCENE));
    }
};

TEST_F(NetWorld, MatchStartStoresTheRulesAndStartsTheWorld) {
    server->send({{"t", "match_start"}, {"rules", {{"mode", "tdm"}, {"score_limit", 50}}}, {"map", "docks"}});
    ASSERT_TRUE(pump([&] { return starts == 1; }));
    EXPECT_EQ(game->mode, "online");
    EXPECT_EQ(game->map_id, "docks");
    EXPECT_EQ(game->net_rules.get("score_limit").as_int(), 50);
    // A match start ends matchmaking even when there was no search, so both signals come here too.
    EXPECT_EQ(events, (std::vector<std::string>{"search_changed", "offer_changed"}));

    // Rules that are no record count as none; a map the game lacks is said in the log.
    server->send({{"t", "match_start"}, {"rules", "tdm"}, {"map", "atlantis"}});
    ASSERT_TRUE(pump([&] { return starts == 2; }));
    // The match still starts with rules of the wrong type. The old record is emptied, so the score
    // limit of 50 does not carry over into the new match.
    EXPECT_TRUE(game->net_rules.empty());
    EXPECT_EQ(game->map_id, "atlantis");
    EXPECT_EQ(std::count(log_lines.begin(), log_lines.end(), "The server's map atlantis is not known here"),
              1);
}

TEST_F(NetWorld, LeftAndLostConnectionsReturnToTheMenu) {
    orvel::register_scene_types();
    game->mode = "online";
    enter_world();
    server->send({{"t", "left"}, {"reason", "Match over"}});
    std::string reason;
    // Connecting after the send loses nothing: the client reads its messages only while the test
    // pumps.
    net->left_lobby.connect([&](const std::string& r) { reason = r; });
    ASSERT_TRUE(pump([&] { return game->mode == "menu"; }));
    EXPECT_EQ(reason, "Match over");
    EXPECT_FLOAT_EQ(game->fade_opacity(), 1.0f); // go_to_menu covers the change
    // The mode changes first and the scene follows, so one more step is needed before the path is
    // read.
    step();
    EXPECT_EQ(tree.current_scene_path(), orvel::Game::MENU_SCENE);

    // The connection closing in a match world does the same.
    game->mode = "online";
    enter_world();
    server->close(1000, "");
    ASSERT_TRUE(pump([&] { return game->mode == "menu"; }));
    // In the menus the end of a connection changes no scene.
    ASSERT_TRUE(sign_in());
    tree.set_current_scene(std::make_unique<engine::Node>("Menu"), std::string(orvel::Game::MENU_SCENE));
    server->close(1000, "");
    ASSERT_TRUE(pump([&] { return !net->is_online(); }));
    // Gives a scene change requested by mistake the step it needs to happen, so that the check
    // below would notice it.
    step();
    EXPECT_EQ(tree.current_scene()->name(), "Menu");
}

// --- Routing ----------------------------------------------------------------------------------

class NetRouting : public NetRequests {
protected:
    // The tree's root owns the node and the test only borrows the pointer, which must not be used
    // once free() has been called on it.
    RecordingMatch* add_match() { return tree.root()->add(std::make_unique<RecordingMatch>()); }
    // Waits until the server has learnt where the client's datagrams come from.
    bool datagrams_flow() {
        // Every test that has the server send over UDP calls this first, because the server has no
        // address to send to until a datagram has come in.
        return pump([&] { return !server->opened_datagrams(&peer()).empty(); });
    }
    // The time stamp tells bodies apart: the same ms always encodes to the same bytes and another
    // ms to different ones, so tests can compare whole bodies.
    static Bytes snapshot(uint32_t ms) {
        const test_server::SoldierState soldier{.id = 2000000001, .pos = {1, 0, 2}};
        return test_server::encode_snapshot(ms, {&soldier, 1});
    }
};

TEST_F(NetRouting, QueuedInOrderUntilAMatchAttaches) {
    ASSERT_TRUE(datagrams_flow());
    // One of each path, each waited for, so the order of arrival is known.
    server->send({{"t", "spawn"}, {"pos", {0, 1, 0}}});
    ASSERT_TRUE(pump([&] { return net->queued() == 1; }));
    server->send_body(snapshot(1), Channel::Ws);
    ASSERT_TRUE(pump([&] { return net->queued() == 2; }));
    server->send_snapshot(2, {}, Channel::Udp);
    ASSERT_TRUE(pump([&] { return net->queued() == 3; }));
    server->send_ack({.epoch = 1, .seq = 5, .pos = {1, 2, 3}}, Channel::Udp);
    ASSERT_TRUE(pump([&] { return net->queued() == 4; }));
    // The server's keepalives are heard, never routed.
    EXPECT_EQ(net->udp_watch().unanswered(), 0);

    RecordingMatch* match = add_match();
    net->attach(*match); // delivers before it returns
    // JSON and binary messages share one queue whichever channel brought them. The WebSocket and
    // UDP snapshots both show as "bin:1", and the acknowledgement as "bin:3".
    EXPECT_EQ(match->order, (std::vector<std::string>{"spawn", "bin:1", "bin:1", "bin:3"}));
    EXPECT_EQ(match->bodies[0], snapshot(1));
    EXPECT_EQ(net->queued(), 0u);
    EXPECT_TRUE(net->has_match());

    // Attached, traffic goes straight through.
    server->send({{"t", "hp"}, {"hp", 50}});
    ASSERT_TRUE(pump([&] { return match->order.size() == 5; }));
    EXPECT_EQ(match->order.back(), "hp");
    EXPECT_EQ(net->queued(), 0u);

    // Detached, it queues again; a node freed without detaching is gone all the same.
    net->detach(*match);
    server->send({{"t", "hp"}, {"hp", 40}});
    ASSERT_TRUE(pump([&] { return net->queued() == 1; }));
    RecordingMatch* second = add_match();
    // This takes the waiting hp 40 and empties the queue. The single message counted after the
    // node is freed is therefore hp 30.
    net->attach(*second);
    second->free();
    EXPECT_FALSE(net->has_match());
    server->send({{"t", "hp"}, {"hp", 30}});
    ASSERT_TRUE(pump([&] { return net->queued() == 1; }));
    // The first match is detached but still alive, so it would record anything sent to it by
    // mistake. Its count must stay at the five from before.
    EXPECT_EQ(match->order.size(), 5u);

    // "match_start" discards what waited; what follows it reaches the next match first thing.
    server->send({{"t", "match_start"}, {"map", "yard"}});
    server->send({{"t", "spawn"}, {"seed", 99}});
    // The queue length alone proves nothing here: it is already 1 with the old hp message. Only
    // the mode shows that the match start has been handled and that the one message left is the
    // spawn.
    ASSERT_TRUE(pump([&] { return net->queued() == 1 && game->mode == "online"; }));
    RecordingMatch* third = add_match();
    net->attach(*third);
    ASSERT_EQ(third->order, (std::vector<std::string>{"spawn"}));
    EXPECT_EQ(third->messages[0]["seed"], 99);

    // The end of the connection discards the queue.
    net->detach(*third);
    server->send({{"t", "hp"}, {"hp", 20}});
    ASSERT_TRUE(pump([&] { return net->queued() == 1; }));
    net->disconnect_from();
    EXPECT_EQ(net->queued(), 0u);
}

TEST_F(NetRouting, QueueKeepsTheNewest2000Past4000) {
    // The 4001st message takes the queue past its limit. The oldest 2001 are then dropped, which
    // leaves the numbers 2002 to 4001.
    for (int i = 1; i <= 4001; ++i) server->send({{"t", "tick"}, {"n", i}});
    server->send({{"t", "ping"}, {"ts", "done"}}); // answered once every tick has been read
    ASSERT_TRUE(until_received("pong"));
    EXPECT_EQ(net->queued(), 2000u);
    RecordingMatch* match = add_match();
    net->attach(*match);
    ASSERT_EQ(match->messages.size(), 2000u);
    EXPECT_EQ(match->messages.front()["n"], 2002);
    EXPECT_EQ(match->messages.back()["n"], 4001);
    // The right ends and the right count could still hide a gap or a swap, so each number must be
    // one more than the one before it.
    for (size_t i = 1; i < match->messages.size(); ++i)
        ASSERT_EQ(match->messages[i]["n"].get<int>(), match->messages[i - 1]["n"].get<int>() + 1);
}

TEST_F(NetRouting, AMatchThatLeavesWhileItIsFedKeepsTheRestQueued) {
    for (int i = 1; i <= 5; ++i) server->send({{"t", "tick"}, {"n", i}});
    ASSERT_TRUE(pump([&] { return net->queued() == 5; }));
    RecordingMatch* match = add_match();
    match->on_each = [&](const std::string&) {
        // Detaches from inside the delivery, while attach() is still working through the queue.
        // Delivery has to notice this after each message.
        if (match->messages.size() == 2) net->detach(*match);
    };
    net->attach(*match);
    EXPECT_EQ(match->messages.size(), 2u);
    EXPECT_EQ(net->queued(), 3u);
    RecordingMatch* next = add_match();
    net->attach(*next);
    ASSERT_EQ(next->messages.size(), 3u);
    // The second message counts as delivered even though the match left while handling it, so the
    // next match begins with 3 and nothing is repeated or lost.
    EXPECT_EQ(next->messages[0]["n"], 3);

    // A match that ends the connection while it is fed: the rest goes with the connection.
    net->detach(*next);
    for (int i = 1; i <= 3; ++i) server->send({{"t", "tick"}, {"n", i}});
    ASSERT_TRUE(pump([&] { return net->queued() == 3; }));
    RecordingMatch* quitter = add_match();
    // Disconnecting empties the queue in the middle of the delivery. attach() must then stop after
    // the first message and not touch what is gone.
    quitter->on_each = [&](const std::string&) { net->disconnect_from(); };
    net->attach(*quitter);
    EXPECT_EQ(quitter->messages.size(), 1u);
    EXPECT_EQ(net->queued(), 0u);
}

// --- The datagram channel end to end ----------------------------------------------------------

TEST_F(NetRouting, KeepalivesSilenceWarningAndRecovery) {
    ASSERT_TRUE(datagrams_flow());
    const auto first = server->opened_datagrams(&peer());
    EXPECT_EQ(first[0]->counter, 1u);
    EXPECT_EQ(first[0]->body, Bytes{2});
    // One keepalive a second, each answered.
    advance(1000);
    ASSERT_TRUE(pump([&] { return server->opened_datagrams(&peer(), 2).size() == 2; }));
    // The count has to be back at zero before the server goes silent, or the warning below would
    // come earlier than the seventh keepalive.
    ASSERT_TRUE(pump([&] { return net->udp_watch().unanswered() == 0; }));

    const std::string warning = "Can't reach the game server over UDP (port " +
                                std::to_string(server->udp_port()) + "). Check your firewall or network.";
    server->set_answer_keepalives(false);
    events.clear();
    // The loop runs past the seventh keepalive to show that the warning is given once and not
    // repeated on the eighth and ninth.
    for (int k = 1; k <= 9; ++k) {
        advance(1000);
        settle(5);
        EXPECT_EQ(events.size(), k >= 7 ? 1u : 0u) << "keepalive " << k;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"failed:udp:" + warning}));
    EXPECT_EQ(net->last_error(), warning);
    EXPECT_EQ(net->udp_error(), warning);

    // One datagram heard lowers it without a word.
    server->send_body(Bytes{2}, Channel::Udp);
    ASSERT_TRUE(pump([&] { return net->udp_watch().unanswered() == 0; }));
    // The notice is withdrawn because last_error still held the warning. No event goes with it, so
    // the log stays at one entry.
    EXPECT_EQ(net->last_error(), "");
    EXPECT_EQ(events.size(), 1u);
    // Silent again: raised again after seven; a datagram then leaves another notice alone.
    for (int k = 1; k <= 7; ++k) advance(1000);
    ASSERT_TRUE(pump([&] { return events.size() == 2; }));
    // The shop's refusal takes the warning's place in last_error while the server is still silent
    // over UDP.
    server->send({{"t", "error"}, {"code", "shop"}, {"msg", "Not enough credits"}});
    ASSERT_TRUE(pump([&] { return events.size() == 3; }));
    server->send_body(Bytes{2}, Channel::Udp);
    ASSERT_TRUE(pump([&] { return net->udp_watch().unanswered() == 0; }));
    // Recovery removes only the warning itself; a newer notice about something else must stay
    // readable.
    EXPECT_EQ(net->last_error(), "Not enough credits");
}

TEST_F(NetRouting, EveryFaultyDatagramIsDropped) {
    ASSERT_TRUE(datagrams_flow());
    RecordingMatch* match = add_match();
    net->attach(*match);
    // With no answers coming, the count of unanswered keepalives falls only when a datagram is
    // accepted, which makes it a second witness beside the recorded bodies.
    server->set_answer_keepalives(false);
    // Starts far from the 7 in the injected snapshot and rises with every use, so the good
    // datagram of each round cannot be confused with the faulty one or with an earlier round.
    uint32_t marker = 1000;
    for (UdpFault f : test_server::all_udp_faults()) {
        SCOPED_TRACE(test_server::udp_fault_name(f));
        if (f == UdpFault::OldSession) continue; // needs a reconnection: below
        match->bodies.clear();
        advance(1000); // one keepalive unanswered
        settle(5);
        ASSERT_GE(net->udp_watch().unanswered(), 1);
        server->inject(f, snapshot(7));
        settle(40);
        // Not every entry in the list is dropped whole: this says how many bodies of the injection
        // must get through, and the expected total is that number plus the marker.
        const int kept = test_server::fault_bodies_kept(f);
        // Dropped datagrams are not the server heard.
        if (kept == 0) {
            EXPECT_GE(net->udp_watch().unanswered(), 1);
        }
        // A good one after them: everything before it has been read.
        server->send_udp(snapshot(++marker));
        ASSERT_TRUE(pump([&] { return !match->bodies.empty() && match->bodies.back() == snapshot(marker); }));
        EXPECT_EQ(int(match->bodies.size()), kept + 1);
        if (f == UdpFault::Largest1388) {
            EXPECT_EQ(match->bodies[0].size(), 1343u);
        }
        EXPECT_EQ(net->udp_watch().unanswered(), 0);
    }
    EXPECT_TRUE(net->is_online());
}

TEST_F(NetRouting, AnOldSessionIsDroppedAfterAReconnection) {
    ASSERT_TRUE(datagrams_flow());
    const uint32_t old_session = net->udp().session();
    net->connect_to(server->address(), "Tester");
    ASSERT_TRUE(pump([&] { return net->is_online(); }));
    // Without a new session number the old datagram would still be valid, and the rest of the test
    // would prove nothing.
    ASSERT_NE(net->udp().session(), old_session);
    advance(1000); // the keepalive clock carries over: the new session's first one is due now
    ASSERT_TRUE(datagrams_flow());
    RecordingMatch* match = add_match();
    net->attach(*match);
    ASSERT_FALSE(server->inject(UdpFault::OldSession, snapshot(1)).empty());
    server->send_udp(snapshot(2));
    ASSERT_TRUE(pump([&] { return !match->bodies.empty(); }));
    // The good snapshot may arrive first, so the test waits a little longer for the old one before
    // it claims that only one body came.
    settle(20);
    EXPECT_EQ(match->bodies, (std::vector<Bytes>{snapshot(2)}));
}

TEST_F(NetRouting, CommandsGoOutAsOneDatagram) {
    ASSERT_TRUE(datagrams_flow());
    std::vector<orvel::InputCommand> commands(3);
    for (size_t i = 0; i < commands.size(); ++i) {
        commands[i].seq = uint32_t(i + 1);
        // 1/128 s is 7812.5 microseconds. The wire carries whole ones, and the half goes up to
        // 7813.
        commands[i].dt = 1.0 / 128;
        commands[i].buttons = orvel::InputCommand::BTN_JUMP;
        // The wire keeps only the low eight bits of the epoch, so 257 arrives as 1.
        commands[i].epoch = 257;
    }
    net->send_commands(commands);
    ASSERT_TRUE(pump([&] { return server->commands(&peer()).size() == 3; }));
    const auto inputs = server->opened_datagrams(&peer(), test_server::CLIENT_INPUT);
    // Three commands given in one call must share one datagram; one for each would also deliver
    // all three, and only this count shows the difference.
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->raw.size(), 108u);
    const auto got = server->commands(&peer());
    EXPECT_EQ(got[2].seq, 3u);
    EXPECT_EQ(got[0].epoch, 1);
    EXPECT_EQ(got[0].buttons, 1);
    EXPECT_EQ(got[0].dt_us, 7813);
}

} // namespace
} // namespace net_test
