// NetMatch: the client side of one online match -- the node the world adds as its child
// "NetMatch" whenever it plays a server-hosted match.
//
// What it does:
// - Movement: each physics step the player hands it one step of input (record_tick); it turns
//   that into an InputCommand, remembers where the local prediction put the player after it and
//   sends the newest COMMAND_REPEAT commands in one datagram. Each acknowledgement of the server
//   compares the server's position after one command with the prediction kept for it and pulls
//   the player toward the server (correction_for).
// - Shots: shot tickets (next_shot), the pellet directions the server computes too (spread_dir,
//   the one algorithm of ShotSpread), and every request of the local player (fire, melee, throw,
//   reload, buy, drop, pick up), each dropped in silence while the message channel is closed.
// - Remote soldiers: snapshots become per-id samples on the server's clock; every display update
//   poses a puppet (Enemy) per id 100 ms behind the estimated server clock; remote shots, swings
//   and sounds.
// - The match's messages: Net routes every match message and body here (MatchNode) once the node
//   has attached itself, in arrival order.
//
// Start-up, when the node enters the tree: the match mode from Game's net_rules, the physics rate
// saved and set, the player's and weapon's `net` set to this node, the history allocated,
// Net::lobby_changed connected to the roster handler, Net::attach (which delivers everything
// queued since the match started, so a queued "spawn" is applied here), then "loaded" is sent.
// Leaving the tree restores the physics rate and detaches from Net.
//
// Sections of the implementation: net_match.cpp (start-up, dispatch, spawn and kill),
// net_match_events.cpp (loadout, health, money, clock, rounds, waves, scores, the match end),
// net_match_objects.cpp (the bomb and its sites, grenades, drops),
// net_match_prediction.cpp (commands, acknowledgements, the physics rate), net_match_shots.cpp
// (tickets, spread, requests and their answers), net_match_remotes.cpp (snapshots, samples,
// puppets, remote effects).
//
// Glossary:
// - command: one physics step of input (InputCommand), numbered from 1 for the whole match;
// - shift: the sum of every correction since the last spawn; predictions are kept without it;
// - epoch: the number of the current life, from the last spawn (its low 8 bits travel);
// - sample: what one snapshot entry says of one soldier, at the snapshot's server time;
// - render time: the server time drawn now, INTERP_DELAY behind the estimated server clock.
// The clock is engine::clock_msec (monotonic milliseconds), the one Player's flash_until uses.
//
// Ownership: the world owns the node. It holds the player, the level and the puppets by weak
// handles only: a puppet may free itself (its death ends so), and whatever is gone is skipped.
// Threading: main thread only.
#pragma once

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "game/online/match_node.h"
#include "game/online/net_records.h"
#include "game/player/input_command.h"
#include "game/player/match_link.h"

#include <array>
#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node3D;
} // namespace engine

namespace orvel {

class Enemy;
class Grenade;
class Net;
class Player;
class World;

// What the world hands the match client when it makes it.
struct NetMatchDesc {
    engine::Node3D* level = nullptr;   // the world: parent of effects, sounds and corpses
    Player* player = nullptr;          // the local player
    engine::Node3D* enemies = nullptr; // parent of the soldier puppets; the level when null
    World* world = nullptr;            // the match state for the HUD; the level when it is a World, else none
    std::string enemy_scene = "scenes/enemy.json"; // the soldier scene
};

// One row of the server's board: [id, kills, deaths, level, assists, mvps], the last two optional.
struct BoardRow {
    int64_t id = 0;
    int kills = 0;
    int deaths = 0;
    int level = 0; // gun-game level, from 0
    int assists = 0;
    int mvps = 0;
};

// One line of the online scoreboard.
struct OnlineScoreRow {
    int64_t id = 0;
    std::string name; // the roster name
    bool me = false;
    int team = 0;        // local team
    int server_team = 0; // -1 when the roster has none
    int kills = 0, deaths = 0, level = 0, assists = 0, mvps = 0;
    int64_t ping = 0;
    bool alive = false;
};

// What a survival match reached ("survival" of "match_end").
struct SurvivalResult {
    int wave = 0;
    int64_t credits = 0;
};

class NetMatch : public MatchLink, public MatchNode {
public:
    // --- Prediction and correction ---
    static constexpr int COMMAND_HISTORY = 512;      // slots of the prediction history
    static constexpr size_t COMMAND_REPEAT = 3;      // commands in each datagram
    static constexpr double CORRECT_DEADZONE = 0.06; // metres; errors up to this are left alone
    static constexpr double CORRECT_SNAP = 1.5;      // metres; errors above this snap
    static constexpr double CORRECT_RATE = 0.25;     // share of an error corrected per acknowledgement
    // --- Physics rate in a match (steps per second) ---
    static constexpr int PHONE_TICK_RATE = 64;
    static constexpr int MIN_TICK_RATE = 30; // the welcome's rate is clamped into these
    static constexpr int MAX_TICK_RATE = 240;
    // --- State flags of a command (and the "fl" view field) ---
    static constexpr int FL_FIRED = 1; // a shot in the last 100 ms
    static constexpr int FL_SLIDING = 2;
    static constexpr int FL_ADS = 4; // aiming, more than half way up
    static constexpr int FL_RELOADING = 8;
    static constexpr int FL_INTERACT = 16; // the "interact" action held
    static constexpr int FL_INSPECTING = 32;
    static constexpr int FL_TOUCH = 64;            // the touch controls are active
    static constexpr double FIRED_FLAG_MS = 250.0; // bit 1 while the clock < flash_until - this
    // --- Remote soldiers ---
    static constexpr double INTERP_DELAY = 0.1;     // seconds behind the estimated server clock
    static constexpr double EXTRAPOLATE = 0.12;     // seconds a sample runs on along its velocity
    static constexpr double HIDE_AFTER = 0.25;      // seconds without data before a puppet hides
    static constexpr int64_t BOT_BASE = 2000000000; // ids from here up are server bots
    static constexpr uint8_t FLAG_HEAVY = 32;       // a bot's entry flag
    static constexpr size_t ENTRY = 21;             // bytes of one snapshot entry
    // Entry flags of a player.
    static constexpr uint8_t ENTRY_SLIDING = 2;
    static constexpr uint8_t ENTRY_AIMING = 4;
    static constexpr uint8_t ENTRY_RELOADING = 8;
    static constexpr uint8_t ENTRY_INSPECTING = 32;
    static constexpr uint8_t ENTRY_RADAR_ONLY = 128; // no sample: the HUD's radar only
    // The clock estimate: a new offset more than this far from it resets it; otherwise it rises
    // by CLOCK_RISE of the difference, or falls by CLOCK_FALL.
    static constexpr double CLOCK_RESET_MS = 1000.0;
    static constexpr double CLOCK_RISE = 0.2;
    static constexpr double CLOCK_FALL = 0.01;
    // A sample list keeps its newest samples within this much server time (at least two), and
    // never more than SAMPLE_CAP of them, whatever the server's clock does.
    static constexpr double SAMPLE_KEEP_MS = 1000.0;
    static constexpr size_t SAMPLE_CAP = 256;
    static constexpr double CORPSE_FREE_AFTER = 12.0; // seconds from a kill to the puppet's free
    static constexpr double IMPACT_REACH = 0.2;       // metres the impact ray looks around "to"
    // --- Requests ---
    static constexpr double PICKUP_REACH = 2.1;         // metres; a drop this far is out of reach
    static constexpr double VIEW_ANGLE_UNITS = 10000.0; // "yaw" and "pitch" in 1/10000 rad
    static constexpr double VIEW_VECTOR_UNITS = 1000.0; // "from" and "dir" in millimetres
    static constexpr double COOK_UNITS = 100.0;         // "held" in hundredths of a second
    // --- Match events ---
    static constexpr double RESPAWN_TIME = 4.0; // seconds to a respawn when the rules name none
    static constexpr int FREEZE_TIME = 15;      // seconds of a round's freeze when the server names none
    static constexpr double FAST_RELOAD = 0.15; // reload_scale under the rule "fast_reload"
    // --- Bomb, grenades, drops ---
    static constexpr double BEEP_LONGEST = 1.0; // seconds between beeps of the planted bomb
    static constexpr double BEEP_SHORTEST = 0.12;
    static constexpr double BEEP_TIME = 40.0;  // seconds left at which the beep is a second apart
    static constexpr double LAMP_FLASH = 0.08; // seconds the bomb's lamp shows at a beep
    static constexpr double BOMB_BLAST = 16.0; // metres
    static constexpr double BOMB_SHAKE = 1.2;
    static constexpr double GRENADE_FUSE_EXTRA = 0.5; // a visual grenade waits this long past the fuse
    static constexpr double PICKED_REACH = 0.3;       // metres from a pick-up to the drop that flies
    static constexpr double FLY_TIME = 0.18;          // seconds of a picked drop's flight
    static constexpr float SITE_LABEL_HEIGHT = 3.5f;  // metres above a bomb site

    // The translated name of the mode, or the mode id when it has none.
    std::string mode_name() const;
    // A mode with rounds: dead players watch until the next round (or wave).
    bool round_mode() const;

    explicit NetMatch(NetMatchDesc desc);
    ~NetMatch() override;
    // Makes every online world add a NetMatch of its own player, Enemies node and soldier scene
    // (the program calls it once at start-up; without it an online world plays offline).
    static void install_in_worlds();
    const char* type_name() const override { return "NetMatch"; }

    // --- MatchNode: the match traffic from Net ---
    // One match message; dispatched by its "t", unknown types ignored.
    void on_message(const engine::Json& message) override;
    // One binary body: an acknowledgement (first byte 3) or a snapshot (anything else).
    void on_snapshot(std::span<const uint8_t> body) override;

    // --- MatchLink: what the player and its weapon hand over ---
    void record_tick(double delta, glm::vec2 axis, int buttons) override;
    ShotTicket next_shot() override;
    void send_fire(int64_t seq, const std::string& gun, glm::vec3 origin, glm::vec3 dir) override;
    void send_melee(const std::string& gun, bool heavy, glm::vec3 origin, glm::vec3 dir) override;
    void send_throw(double cook_time, glm::vec3 origin, glm::vec3 dir) override;
    void send_reload() override;
    // The nearest drop in reach that is not an ammunition or grenade box: "pickup" with its id.
    void interact() override;

    // --- Further requests ---
    void buy(std::string_view item);
    void drop_weapon();

    // --- Buy menu queries ---
    // The welcome's price of an item; 0 when it lists none.
    int64_t price(std::string_view item) const;
    // The welcome's buy-menu sections; empty without a "shop".
    const std::vector<BuySection>& catalogue() const;
    // A competitive mode, the buy window open and the local player alive.
    bool can_buy() const;

    // --- Pellet spread (class-level: the server computes the same) ---
    // A pellet's direction: dir turned within the cone (half-angle, radians) from the shot's seed
    // and number and the pellet's index; a cone of 0 or less gives dir unchanged.
    static glm::dvec3 spread_dir(const glm::dvec3& dir, double spread, int64_t seed_value, int64_t seq,
                                 int64_t pellet);
    // A number in [0, 1) drawn from (seed, shot, pellet, k).
    static double spread_unit(int64_t seed_value, int64_t seq, int64_t pellet, int64_t k);
    // (a x b) modulo 2^32.
    static uint32_t _mul32(uint32_t a, uint32_t b);

    // --- Correction (pure) ---
    enum class CorrectionKind { NONE, STEP, SNAP };
    struct Correction {
        CorrectionKind kind = CorrectionKind::NONE;
        glm::dvec3 move{0.0}; // what the player and the shift move by
    };
    // The effect of an error (server position minus prediction): none up to CORRECT_DEADZONE, a
    // CORRECT_RATE share of it up to CORRECT_SNAP, the whole error above (both bounds strict).
    static Correction correction_for(const glm::dvec3& error);
    // The match's physics rate: PHONE_TICK_RATE on phones, else the welcome's tick rate clamped
    // into MIN_TICK_RATE..MAX_TICK_RATE.
    static int match_tick_rate(bool phone, int welcome_tick_rate);

    // --- Samples (pure) ---
    struct Sample {
        double server_ms = 0.0;  // the snapshot's server time
        glm::vec3 pos{0.0f};     // feet, metres
        float yaw = 0.0f;        // radians, [-pi, pi)
        float pitch = 0.0f;      // radians
        float crouch = 0.0f;     // 0..1
        glm::vec3 vel{0.0f};     // m/s, y always 0
        uint8_t weapon = 0;      // wire number of the held weapon
        uint8_t flags = 0;       // entry flags
        float lean = 0.0f;       // metres
        uint8_t back_weapon = 0; // wire number of the weapon on the back
    };
    // The sample at server time t of a list sorted by time (not empty): the oldest up to its time,
    // interpolated between the two around t, or the newest run on along its velocity for at most
    // EXTRAPOLATE seconds.
    static Sample sample_at(const std::deque<Sample>& samples, double t);
    // The clock estimate after a snapshot whose offset (server time - local time) is `offset`;
    // `estimate` is NaN before the first snapshot.
    static double next_clock_estimate(double estimate, double offset);

    // --- Teams and names ---
    // The local team of a server team: without teams 0 for the local player and 100 + id for
    // anyone else; with teams 0 for the local player's server team, 1 otherwise.
    int local_team(int server_team, int64_t id) const;
    // The server team: 1 for a bot, the roster's team otherwise (-1 when unknown).
    int team_of(int64_t id) const;
    // "Heavy" or "Soldier" (translated) for a bot, "YOU" for the local player, else the roster
    // name ("?" when unknown).
    std::string name_of(int64_t id) const;

    // --- Match state (written here and by the match events) ---
    std::string mode = "tdm"; // the rules' "mode"
    bool comp = false;        // "comp" or "wingman": money, buying, the bomb
    bool solo = false;        // "ffa", "gungame" or "sandbox": no teams
    bool survival = false;
    bool alive = false;      // from a spawn until the local player's death or the match end
    bool spectating = false; // dead in a round mode until the next spawn
    int side = -1;           // -1 until a round starts, then 0 (defends the sites) or 1 (plants)
    std::string stage;       // "", "freeze", "live", "planted" or "ended"
    int round_no = 0;
    int round_left = -1;                             // seconds left of the round or freeze time, -1 none
    bool buy_open = false;                           // the buy window of a competitive round is open
    int buy_left = 0;                                // its seconds left
    int64_t money = 0;                               // the local player's money
    engine::Json inventory = engine::Json::object(); // the last "inv" as it came
    int armor = 0;
    std::vector<BoardRow> board;    // the last board of the server
    std::vector<int64_t> alive_ids; // alive by the last "clock", less the victims since
    std::optional<SurvivalResult> survival_result;
    // The bomb and its sites.
    engine::Json bomb = engine::Json::object(); // the last "bomb" other than "defusing"
    std::vector<glm::vec3> sites;               // from the first round start that lists them
    std::string use_kind;                       // "plant", "defuse" or empty
    double use_progress = 0.0;                  // 0..1

    // The one-line rows of the scoreboard: one per roster player, in roster order, then sorted by
    // level (descending), kills (descending) and deaths; equal rows keep the roster order.
    std::vector<OnlineScoreRow> scoreboard_rows() const;
    // The name the match state uses for a player: "YOU" for the local player, the roster name for
    // anyone else, with " (id)" added when another player already has it or it reads "YOU".
    std::string display_name(int64_t id) const;
    // Where the bomb model is; (0, 0, 0) when none is shown.
    glm::vec3 bomb_position() const;
    // The local player carries the bomb.
    bool carrying_bomb() const;
    // The gun the pick-up prompt offers: the first drop listed within PICKUP_REACH that is a gun
    // (a survival gun the weapon would take by itself offers nothing); empty when none.
    std::string nearest_drop_gun() const;

    // --- Signals ---
    engine::Signal<bool, std::string, std::string> buy_result; // (ok, item, server text or "")
    engine::Signal<int64_t, std::string> money_changed;        // (money, reason or "")
    engine::Signal<const engine::Json&> round_started;         // the "round_start" message
    engine::Signal<const engine::Json&> round_ended;           // the "round_end" message
    engine::Signal<const engine::Json&> inventory_changed;     // the "inv" message
    engine::Signal<> board_changed;
    engine::Signal<const std::string&> announcement;        // a translated banner text
    engine::Signal<const engine::Json&> bomb_changed;       // the "bomb" message
    engine::Signal<const std::string&, double> use_changed; // (kind or "", progress)

    // --- Prediction state (tests and tools read it) ---
    int64_t _cmd_seq = 0;                // the last recorded command; 0 before the first
    std::vector<InputCommand> _commands; // the newest commands, oldest first, at most COMMAND_REPEAT
    // Predicted position after each command less the shift at the time, and its command number
    // (-1: emptied at a spawn). Slot n % COMMAND_HISTORY; allocated when the node enters the tree.
    std::vector<glm::dvec3> _predicted;
    std::vector<int64_t> _predicted_seq;
    glm::dvec3 _shift{0.0};
    int64_t _acked = 0; // the newest command whose acknowledgement was accepted
    int64_t _epoch = 0;
    // --- Shot state ---
    int64_t _seq = 0;  // the last shot number of this life
    int64_t _seed = 0; // the life's shot seed
    // --- Remote state ---
    struct Remote {
        std::deque<Sample> samples; // sorted by server time, oldest first
        double last_seen_ms = 0.0;  // local time of the last snapshot that held the id
        engine::WeakRef<Enemy> puppet;
    };
    double _offset_ms; // estimate of server clock minus local clock, ms; NaN before a snapshot
    std::map<int64_t, Remote> _remotes; // by id (ordered, so puppets are made in a fixed order)
    std::set<int64_t> _heavy;           // bots ever seen heavy; never cleared
    // The puppet of an id, or null.
    Enemy* remote(int64_t id) const;

    // --- Drops the client shows (the pick-up request walks them) ---
    struct ShownDrop {
        int64_t id = 0;
        std::string label;                    // a weapon id, "grenade", or "ammo:" and a calibre key
        engine::WeakRef<engine::Node3D> node; // where it lies
    };
    std::vector<ShownDrop> _drops;                         // in the order first listed
    std::map<int64_t, engine::WeakRef<Grenade>> _grenades; // visual grenades by the server's id
    engine::WeakRef<engine::Node3D> _bomb_node;            // made at the first plant or drop
    std::vector<engine::WeakRef<engine::Node3D>> _site_labels;
    double _beep_left = 0.0;

    // The physics rate the match replaced (restored when the node leaves), 0 before entering.
    int saved_tick_rate() const { return _saved_rate; }

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_process(double delta) override;
    void on_unhandled_input(engine::InputEvent& ev) override;

private:
    using Handler = void (NetMatch::*)(const engine::Json&);
    struct HandlerRow {
        std::string_view type;
        Handler handler;
    };
    static const HandlerRow HANDLERS[];

    // net_match.cpp
    void _read_mode();
    void _on_spawn(const engine::Json& m);
    void _on_killed(const engine::Json& m);
    // net_match_events.cpp
    void _configure();
    void _equip_spawn(const engine::Json& m);
    void _on_inventory(const engine::Json& m);
    void _on_gun(const engine::Json& m);
    void _on_ammo(const engine::Json& m);
    void _on_hp(const engine::Json& m);
    void _on_hurt(const engine::Json& m);
    void _after_kill(const engine::Json& m, int64_t victim, int64_t killer, bool head);
    void _on_clock(const engine::Json& m);
    void _on_round(const engine::Json& m);
    void _on_round_start(const engine::Json& m);
    void _on_round_live(const engine::Json& m);
    void _on_round_end(const engine::Json& m);
    void _on_halftime(const engine::Json& m);
    void _on_overtime(const engine::Json& m);
    void _on_money(const engine::Json& m);
    void _on_wave(const engine::Json& m);
    void _on_wave_start(const engine::Json& m);
    void _on_wave_clear(const engine::Json& m);
    void _on_match_end(const engine::Json& m);
    void _apply_scores(const engine::Json& value);
    void _apply_board(const engine::Json& value);
    void _rebuild_score_table();
    void _announce(const std::string& text);
    void _round_event(const std::string& text);
    // net_match_objects.cpp
    void _on_bomb(const engine::Json& m);
    void _on_use(const engine::Json& m);
    void _on_throw(const engine::Json& m);
    void _on_explode(const engine::Json& m);
    void _on_drops(const engine::Json& m);
    void _on_picked(const engine::Json& m);
    void _place_bomb(const glm::vec3& at, bool planted);
    void _hide_bomb();
    void _beep(double delta);
    void _build_site_labels();
    void _clear_grenades();
    engine::Node3D* _make_drop(const std::string& label, const glm::vec3& at);
    // net_match_prediction.cpp
    void _allocate_history();
    void _reset_prediction(int64_t epoch);
    int _flags() const;
    void _on_ack(std::span<const uint8_t> body);
    void _set_match_rate();
    void _restore_rate();
    // net_match_shots.cpp
    engine::Json _view(std::string_view weapon) const;
    void _send(engine::Json message) const;
    void _on_hit_confirm(const engine::Json& m);
    void _on_buy_ok(const engine::Json& m);
    void _on_buy_fail(const engine::Json& m);
    // net_match_remotes.cpp
    void _on_body(std::span<const uint8_t> body);
    void _add_sample(Remote& r, const Sample& s);
    void _draw_remotes(double delta);
    Enemy* _remote(int64_t id);
    void _drop_remote(int64_t id);
    void _on_roster();
    void _on_fired(const engine::Json& m);
    void _on_swung(const engine::Json& m);
    void _on_sound(const engine::Json& m);
    void _on_steps(const engine::Json& m);
    void _impact(const glm::vec3& from, const glm::vec3& to);

    Net* _net() const;
    Player* _player() const;
    World* _world() const;

    NetMatchDesc _desc;
    engine::WeakRef<engine::Node3D> _level;
    engine::WeakRef<Player> _player_ref;
    engine::WeakRef<engine::Node3D> _enemies;
    engine::WeakRef<World> _world_ref;
    std::map<int64_t, std::string> _names; // the score table's display names by id
    int _saved_rate = 0;
    engine::Connection _roster_conn;
};

} // namespace orvel
