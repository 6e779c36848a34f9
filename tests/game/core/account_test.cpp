/*
 * Feeds account records, written as JSON, to a Game on a fake device and checks what it makes of
 * them: announcements, copied fields, equipped items, progress texts and requests to the server. A
 * record goes through record() into a dictionary and then into apply_account(), whose signals the
 * fixture collects in order. The fake server stands at the other end: its online switch takes part
 * in whether the player counts as signed in, and it lists the requests Game sends. It never
 * answers, so the account changes only when a test applies a record or edits it directly.
 */
#include "engine/core/log.h"
#include "engine/core/variant_json.h"
#include "game/core/weapon_catalogue.h"
#include "tests/game/core/fake_platform.h"
#include "tests/game/test_catalogue.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace orvel;

namespace {

// The connection as Game sees it: an online switch and the requests it was given.
struct FakeServer : ServerRequests {
    // Tests turn this off in the middle of a run to drop the connection while Game still holds its
    // last record.
    bool online = true;
    // One line per request in the order made, such as "buy mk45" or "equip primary=", so a test
    // can compare the whole exchange at once.
    std::vector<std::string> sent;
    bool is_online() const override { return online; }
    void equip(std::string_view slot, std::string_view item) override {
        sent.push_back("equip " + std::string(slot) + "=" + std::string(item));
    }
    void shop_buy(std::string_view item) override { sent.push_back("buy " + std::string(item)); }
};

// The last argument of parse turns exceptions off: bad JSON becomes a discarded value, which fails
// the test with the text shown. JSON that is not an object gives an empty dictionary.
engine::Dictionary record(std::string_view json) {
    engine::Json j = engine::Json::parse(json, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << json;
    engine::Variant v = engine::variant_from_json(j);
    const engine::Dictionary* d = v.as_dict();
    // The dictionary is returned as a copy because d points into v, which ends with this function.
    return d ? *d : engine::Dictionary{};
}

// Members are destroyed in reverse order, so tmp, declared first, outlives the game that uses its
// path.
class AccountTest : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    std::unique_ptr<Game> game;
    FakeServer server;
    std::vector<std::string> events; // "unlocked: <line>" and "changed", in emission order

    // The device needs its folder before the game is made from it. Both signals write to the same
    // list, which is what lets the tests check their order against each other.
    void SetUp() override {
        dev.dir = tmp.path;
        game = make_game(dev);
        game->set_server(&server);
        game->unlocked.connect([this](std::string line) { events.push_back("unlocked: " + line); });
        game->account_changed.connect([this] { events.push_back("changed"); });
    }
    // Returns only the events of this record, as the list is emptied first. The game itself is not
    // reset, so each call is compared with the state the last one left.
    std::vector<std::string> apply(std::string_view json) {
        events.clear();
        game->apply_account(record(json));
        return events;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(AccountTest, EachRecordAnnouncesWhatItUnlocksAgainstThePreviousOne) {
    struct Step {
        const char* record;
        Lines expected;
    };
    // The order of the steps matters. Going from 10 kills to 75 does not name the combat knife or
    // Carbon again, since 10 kills had already met their needs. The record with only credits
    // brings the kills back to 0, so the last step crosses 10 once more. "changed" comes once per
    // record, after its unlock lines.
    const Step steps[] = {
        // The first record is compared with the start values; 9 kills unlock nothing.
        {R"({"stats": {"kills": 9}})", {"changed"}},
        {R"({"stats": {"kills": 10}})",
         {"unlocked: Unlocked: K-7 Combat Knife", "unlocked: Skin unlocked: Carbon", "changed"}},
        {R"({"stats": {"kills": 10}})", {"changed"}}, // the same record again announces nothing
        // Melee rows first, then skins, each in table order.
        {R"({"stats": {"kills": 75, "wins": 3, "headshots": 50}})",
         {"unlocked: Unlocked: Talon Karambit", "unlocked: Unlocked: Cleaver Machete",
          "unlocked: Skin unlocked: Forest", "unlocked: Skin unlocked: Rust",
          "unlocked: Skin unlocked: Arctic", "unlocked: Skin unlocked: Chrome",
          "unlocked: Skin unlocked: Neon Edge", "changed"}},
        {R"({"credits": 5})", {"changed"}}, // losing progress announces nothing...
        {R"({"stats": {"kills": 10.0}})",   // ...and meeting a need again announces it again
         {"unlocked: Unlocked: K-7 Combat Knife", "unlocked: Skin unlocked: Carbon", "changed"}},
    };
    for (const Step& s : steps) EXPECT_EQ(apply(s.record), s.expected) << s.record;
}

TEST_F(AccountTest, UnlockLinesAreTranslated) {
    // The item's name is translated on its own and then put into the line, so both entries are
    // needed for the knife. Carbon has no entry and stays as it is. The leading "unlocked: " is
    // added by the fixture and is not part of the translated line.
    ScopedCatalogue de("de", R"po(
msgid ""
msgstr "Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "Unlocked: %s"
msgstr "Freigeschaltet: %s"

msgid "Skin unlocked: %s"
msgstr "Skin %d freigeschaltet"

msgid "K-7 Combat Knife"
msgstr "K-7 Kampfmesser"
)po");
    // The skin line's translation does not fit its argument: the English template is used.
    EXPECT_EQ(apply(R"({"stats": {"kills": 10}})"), (Lines{"unlocked: Freigeschaltet: K-7 Kampfmesser",
                                                           "unlocked: Skin unlocked: Carbon", "changed"}));
}

TEST_F(AccountTest, MissingAndWronglyTypedFieldsTakeTheirDefaults) {
    // Fills the fields with values other than their defaults first, so that anything the next
    // record failed to reset would show.
    game->apply_account(record(R"({"credits": 900, "guns": ["rifle"], "knife": "knife_karambit",
        "sidearm": "mk45", "primary": "rifle", "stats": {"kills": 80, "best_waves": {"yard": 4}}})"));

    // An empty record, then wrong types at the top level, then wrong types inside stats.
    const char* records[] = {
        "{}",
        R"({"credits": "100", "guns": "rifle", "gun_skins": {"a": 1}, "skin": ["void"], "knife_skin": 3,
            "knife": 5, "sidearm": null, "primary": false, "stats": [1, 2]})",
        R"({"stats": {"kills": "80", "headshots": true, "wins": [3], "best_wave": {}, "best_waves": "yard"}})",
    };
    for (const char* r : records) {
        SCOPED_TRACE(r);
        game->apply_account(record(r));
        EXPECT_EQ(game->credits, 0);
        EXPECT_TRUE(game->owned_guns.empty());
        EXPECT_TRUE(game->gun_skins_owned.empty());
        EXPECT_TRUE(game->gun_skin.empty());
        EXPECT_TRUE(game->knife_skins.empty());
        // The defaults are not all empty: the knife and the sidearm fall back to named items. This
        // is the stored choice, not what is in hand; with 0 kills equipped_melee() would still
        // give fists.
        EXPECT_EQ(game->melee, "knife_combat");
        EXPECT_EQ(game->loadout_sidearm, "pistol");
        EXPECT_EQ(game->loadout_primary, "");
        // Numbers are not read out of other types: the text "80" and the value true both count as
        // 0.
        EXPECT_EQ(game->total_kills, 0);
        EXPECT_EQ(game->total_headshots, 0);
        EXPECT_EQ(game->matches_won, 0);
        EXPECT_EQ(game->account_best_wave, 0);
        EXPECT_TRUE(game->account_waves.empty());
    }
}

TEST_F(AccountTest, FieldsAreCopiedAndTheWholeRecordIsKept) {
    game->apply_account(record(R"({"t": "account", "credits": 1250.0, "knives": ["knife_combat"],
        "guns": ["rifle", 7, ["nested"], null, "mk45"], "gun_skins": ["void"],
        "skin": {"rifle": "void", "smg": 4}, "knife_skin": {"knife_combat": "carbon"},
        "knife": "knife_machete", "sidearm": "mk45", "primary": "rifle",
        "stats": {"kills": 12.9, "headshots": 1e30, "wins": -2, "best_wave": 9,
                  "best_waves": {"yard": 7.0, "docks": "9", "lab": 12}}})"));
    // Whole and fractional JSON numbers are both accepted for integer fields; 1250.0 becomes 1250.
    EXPECT_EQ(game->credits, 1250);
    // In a list of ids a number is turned into text, so 7 becomes "7", while the nested list and
    // the null are left out.
    EXPECT_EQ(game->owned_guns, (std::vector<std::string>{"rifle", "7", "mk45"}));
    EXPECT_EQ(game->gun_skins_owned, (std::vector<std::string>{"void"}));
    // In the skin table a value that is not text is dropped instead of converted, so the smg entry
    // with 4 is missing.
    EXPECT_EQ(game->gun_skin.size(), 1u);
    EXPECT_EQ(game->gun_skin.at("rifle"), "void");
    EXPECT_EQ(game->knife_skins.at("knife_combat"), "carbon");
    EXPECT_EQ(game->melee, "knife_machete");
    // Fractions are cut off, not rounded: 12.9 gives 12. A number too large for an int, such as
    // 1e30, stops at INT_MAX, and a negative count is kept as it is.
    EXPECT_EQ(game->total_kills, 12);
    EXPECT_EQ(game->total_headshots, INT_MAX);
    EXPECT_EQ(game->matches_won, -2);
    EXPECT_EQ(game->account_best_wave, 9);
    // 7.0 is taken as 7, but docs with the text "9" is left out of the table altogether.
    EXPECT_EQ(game->account_waves, (std::map<std::string, int, std::less<>>{{"yard", 7}, {"lab", 12}}));
    // Fields Game does not read stay readable in the record.
    EXPECT_EQ(game->account.get_string("t"), "account");
    // An assertion, not an expectation, because the next line reads through the pointer.
    ASSERT_NE(game->account.get_array("knives"), nullptr);
    EXPECT_EQ(game->account.get_array("knives")->size(), 1u);
}

TEST_F(AccountTest, EquippedItemsAreCheckedAgainstTablesOwnershipAndUnlocks) {
    // One record and the five answers Game must give for it. An empty starter means that no
    // primary weapon is carried.
    struct Case {
        const char* record;
        const char* melee;
        const char* sidearm;
        const char* starter;
        const char* combat_skin; // skin_for("knife_combat")
        const char* rifle_skin;  // gun_skin_def("rifle")
    };
    // The pairs sit on either side of a limit: 2 wins refuse the machete and 3 allow it, 399 kills
    // refuse the void knife skin and 400 allow it. Ids found in no table, such as banana and
    // gilded, fall back however high the progress is.
    const Case cases[] = {
        {R"({"knife": "knife_machete", "stats": {"wins": 2}})", "fists", "pistol", "", "standard", "factory"},
        {R"({"knife": "knife_machete", "stats": {"wins": 3}})", "knife_machete", "pistol", "", "standard",
         "factory"},
        {R"({"knife": "banana", "stats": {"kills": 999}})", "fists", "pistol", "", "standard", "factory"},
        {R"({"knife_skin": {"knife_combat": "void"}, "stats": {"kills": 399}})", "knife_combat", "pistol", "",
         "standard", "factory"},
        {R"({"knife_skin": {"knife_combat": "void"}, "stats": {"kills": 400}})", "knife_combat", "pistol", "",
         "void", "factory"},
        {R"({"knife_skin": {"knife_combat": "gilded"}, "stats": {"kills": 999}})", "knife_combat", "pistol",
         "", "standard", "factory"},
        // A sidearm and a primary count only when they are of their kind and owned.
        {R"({"sidearm": "mk45", "primary": "sniper"})", "fists", "pistol", "", "standard", "factory"},
        {R"({"guns": ["mk45", "sniper"], "sidearm": "mk45", "primary": "sniper"})", "fists", "mk45", "sniper",
         "standard", "factory"},
        {R"({"guns": ["rifle"], "sidearm": "rifle", "primary": "pistol"})", "fists", "pistol", "", "standard",
         "factory"},
        {R"({"sidearm": "pistol", "primary": ""})", "fists", "pistol", "", "standard", "factory"},
        // Gun skins are looked up by id; an unknown one is the factory finish.
        {R"({"skin": {"rifle": "void"}})", "fists", "pistol", "", "standard", "void"},
        {R"({"skin": {"rifle": "gold"}})", "fists", "pistol", "", "standard", "factory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Fields missing from a record return to their defaults, so no case depends on the one
        // before it.
        game->apply_account(record(c.record));
        // Records without "knife" equip the combat knife, which needs 10 kills.
        EXPECT_EQ(game->equipped_melee(), c.melee);
        // An owned rifle named as the sidearm still gives the pistol, and an owned pistol would
        // not do as a primary: owning an item does not make it fit the slot.
        EXPECT_EQ(game->equipped_sidearm(), c.sidearm);
        EXPECT_EQ(game->equipped_starter(), c.starter);
        EXPECT_EQ(game->skin_for("knife_combat").id, c.combat_skin);
        // This lookup goes by id alone; the void finish is returned even though the record lists
        // no owned gun skins.
        EXPECT_EQ(game->gun_skin_def("rifle").id, c.rifle_skin);
    }
    // The last record lists no guns and no gun skins, so the pistol and the factory finish are
    // held without being listed.
    EXPECT_TRUE(game->owns_gun("pistol"));
    EXPECT_FALSE(game->owns_gun("rifle"));
    EXPECT_TRUE(game->owns_gun_skin("factory"));
    EXPECT_FALSE(game->owns_gun_skin("void"));
    // The price comes from the weapon table and needs no account. Melee weapons and ids that name
    // no gun cost 0.
    EXPECT_EQ(Game::gun_price("mk45"), WeaponCatalogue::stats("mk45")->price);
    EXPECT_EQ(Game::gun_price("knife_combat"), 0);
    EXPECT_EQ(Game::gun_price("../rifle"), 0);
}

// Uses no fixture, as the fixture connects a server and this test needs a game that has none.
TEST(AccountStart, BeforeAnyRecordOnlyTheBasicsAreHeld) {
    TempDir tmp;
    FakeDevice dev;
    dev.dir = tmp.path;
    auto game = make_game(dev);
    EXPECT_EQ(game->equipped_melee(), "fists");
    EXPECT_EQ(game->equipped_sidearm(), "pistol");
    EXPECT_EQ(game->equipped_starter(), "");
    EXPECT_FALSE(game->signed_in());
    game->buy("rifle"); // no connection: nothing to send to, nothing happens
    game->equip("knife", "knife_combat");
    EXPECT_EQ(game->credits, 0);
}

TEST_F(AccountTest, NeedTextShowsProgressCappedAtTheAmount) {
    // 75 kills lie between the needs of 60 and 400, so one case shows the cap and another the real
    // count. The negative wins must be shown as 0.
    game->apply_account(record(R"({"stats": {"kills": 75, "headshots": 1, "wins": -4, "best_wave": 12}})"));
    struct Case {
        // An empty need stands for an item that is free from the start, and its text has no
        // progress part.
        UnlockNeed need;
        bool online;
        const char* text;
    };
    const Case cases[] = {
        {{}, true, "Unlocked"},
        {{"kills", 60}, true, "60 kills (60/60)"},
        {{"kills", 400}, true, "400 kills (75/400)"},
        {{"kills", 1}, true, "1 kill (1/1)"},
        {{"headshots", 1}, true, "1 headshot (1/1)"},
        {{"headshots", 50}, true, "50 headshots (1/50)"},
        {{"wins", 3}, true, "3 wins (0/3)"},
        {{"wave", 10}, true, "Survival wave 10 (10/10)"},
        {{"wave", 10}, false, "Survival wave 10 (0/10)"}, // wave progress counts only while signed in
    };
    for (const Case& c : cases) {
        // Set anew for each case, while the account record stays the same throughout.
        server.online = c.online;
        EXPECT_EQ(game->need_text(c.need), c.text);
    }
}

TEST_F(AccountTest, NeedTextUsesPluralForms) {
    ScopedCatalogue ru("ru", R"po(
msgid ""
msgstr "Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "%d kill"
msgid_plural "%d kills"
msgstr[0] "%d убийство"
msgstr[1] "%d убийства"
msgstr[2] "%d убийств"
)po");
    // The amount needed picks the plural form, not the progress, which is 0 here as no record was
    // applied. 21 ends in 1 and is not 11, so it takes form 0; 3 takes form 1; 25 takes form 2.
    EXPECT_EQ(game->need_text({"kills", 21}), "21 убийство (0/21)");
    EXPECT_EQ(game->need_text({"kills", 3}), "3 убийства (0/3)");
    EXPECT_EQ(game->need_text({"kills", 25}), "25 убийств (0/25)");
}

TEST_F(AccountTest, BestWavesNeedASignedInAccount) {
    EXPECT_EQ(game->best_wave_on("yard"), 0); // no account yet
    game->apply_account(record(R"({"stats": {"best_waves": {"yard": 7}}})"));
    EXPECT_TRUE(game->signed_in());
    EXPECT_EQ(game->best_wave_on("yard"), 7);
    EXPECT_EQ(game->best_wave_on("docks"), 0);
    // The record is still held, but without a connection it does not count, so the wave 7 read
    // above becomes 0.
    server.online = false;
    EXPECT_FALSE(game->signed_in());
    EXPECT_EQ(game->best_wave_on("yard"), 0);
    server.online = true;
    // The opposite case: the connection is up and the record is empty. Being signed in takes both.
    game->account.clear(); // what the connection does when it closes
    EXPECT_EQ(game->best_wave_on("yard"), 0);
}

TEST_F(AccountTest, BuyingAndEquippingOnlyAskTheServer) {
    game->apply_account(record(R"({"credits": 500, "knife": "fists"})"));
    // Applying the record has already emitted "changed"; clearing it leaves only what buying and
    // equipping would emit.
    events.clear();
    game->buy("mk45");
    game->equip("skin:rifle", "void");
    // An empty item is a request too, and it is sent as such instead of being skipped.
    game->equip("primary", "");
    EXPECT_EQ(server.sent, (std::vector<std::string>{"buy mk45", "equip skin:rifle=void", "equip primary="}));
    // Nothing is changed ahead of the server's answer: credits and knife keep the values of the
    // last record, and no signal is sent.
    EXPECT_EQ(game->credits, 500);
    EXPECT_EQ(game->melee, "fists");
    EXPECT_TRUE(events.empty());
}
