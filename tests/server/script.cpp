// Sections: reading a script - soldiers on their paths - playing a script.
#include "tests/server/script.h"

#include "engine/io/base64.h"
#include "engine/io/json_util.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace test_server {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading a script

struct Reader {
    // The caller's own string, written when something fails. where holds the entry counted from 1,
    // so a failure in the element at index 1 reads "entry 2: ...".
    std::string& error;
    std::string where;

    // Returns false in every case, so that a reader can report and give up in one statement:
    // return r.fail(...).
    bool fail(const std::string& what) {
        error = where + ": " + what;
        return false;
    }
    // An absent key is a success that leaves out as it was, which is how the defaults in the
    // script structs survive. A present value must be finite and at least min: "at": -1 with min 0
    // is refused.
    bool number(const Json& obj, const char* key, double& out, double min) {
        const Json* v = engine::json_find(obj, key);
        if (!v) return true;
        if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < min)
            return fail(std::string("\"") + key + "\" must be a number of at least " + std::to_string(min));
        out = v->get<double>();
        return true;
    }
    bool channel(const Json& obj, Channel& out) {
        const Json* v = engine::json_find(obj, "via");
        if (!v) return true;
        // Comparing with a string is false for a value of another kind, so a number or null given
        // as "via" reaches the error below without a separate type check.
        if (*v == "udp") {
            out = Channel::Udp;
        } else if (*v == "ws") {
            out = Channel::Ws;
        } else {
            return fail("\"via\" must be \"udp\" or \"ws\"");
        }
        return true;
    }
    // Turns a misspelt field, such as "sned" for "send", into an error instead of a silently
    // missing action. A field added to one of the readers must also be added to the list it passes
    // here.
    bool known_keys(const Json& obj, std::initializer_list<const char*> keys) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
                return fail("unknown field \"" + it.key() + "\"");
        }
        return true;
    }
};

bool read_soldier(Reader& r, const Json& j, ScriptSoldier& s) {
    if (!j.is_object()) return r.fail("a soldier must be an object");
    if (!r.known_keys(j, {"id", "path", "loop", "from", "until", "yaw", "pitch", "crouch", "lean", "flags",
                          "weapon", "back"}))
        return false;
    const Json* id = engine::json_find(j, "id");
    // The range is checked on 64 bits before the value is narrowed to 32, so 4294967296 is refused
    // instead of turning into 0.
    if (!id || !id->is_number_integer() || id->get<int64_t>() < 1 || id->get<int64_t>() > int64_t(UINT32_MAX))
        return r.fail("a soldier needs an \"id\" from 1 to 4294967295");
    s.id = uint32_t(id->get<int64_t>());
    const Json* path = engine::json_find(j, "path");
    if (!path || !path->is_array() || path->empty())
        return r.fail("a soldier needs a \"path\" of [t, x, y, z] points");
    for (const Json& p : *path) {
        if (!p.is_array() || p.size() != 4 ||
            !std::all_of(p.begin(), p.end(), [](const Json& v) { return v.is_number(); }))
            return r.fail("each path point is [t, x, y, z]");
        const std::array<double, 4> pt{p[0].get<double>(), p[1].get<double>(), p[2].get<double>(),
                                       p[3].get<double>()};
        // Times must rise strictly, because soldier_at divides by the time between neighbouring
        // points. Two points at second 1 would make that zero.
        if (!s.path.empty() && pt[0] <= s.path.back()[0]) return r.fail("path times must rise");
        s.path.push_back(pt);
    }
    s.loop = engine::json_get_bool(j, "loop");
    if (!r.number(j, "from", s.from, 0.0) || !r.number(j, "until", s.until, 0.0)) return false;
    // Stored as an optional because 0 is a real heading. An absent yaw means that the soldier
    // faces along its path.
    if (const Json* yaw = engine::json_find(j, "yaw")) {
        if (!yaw->is_number()) return r.fail("\"yaw\" must be a number");
        s.yaw = yaw->get<double>();
    }
    if (!r.number(j, "pitch", s.pitch, -10.0) || !r.number(j, "crouch", s.crouch, 0.0) ||
        !r.number(j, "lean", s.lean, -10.0))
        return false;
    // Read as a double and then cut to a whole number: 3.7 gives 3, and 256 is refused.
    double flags = 0;
    if (!r.number(j, "flags", flags, 0.0)) return false;
    if (flags > 255) return r.fail("\"flags\" must fit one byte");
    s.flags = uint8_t(flags);
    // The value is kept as written, since no ServerState is at hand here to look a name up.
    // weapon_number resolves it when a snapshot is built, and null becomes 0 there.
    s.weapon = j.contains("weapon") ? j["weapon"] : Json();
    s.back = j.contains("back") ? j["back"] : Json();
    return true;
}

bool read_stream(Reader& r, const Json& j, ScriptStream& s) {
    if (!j.is_object()) return r.fail("\"snapshots\" must be an object");
    if (!r.known_keys(j, {"every", "for", "via", "soldiers"})) return false;
    // The minimum of 0.001 keeps the period above zero. repeat treats a step of 0 as "run once",
    // which would cut the stream down to a single snapshot.
    if (!r.number(j, "every", s.every, 0.001) || !r.number(j, "for", s.duration, 0.0) || !r.channel(j, s.via))
        return false;
    const Json* soldiers = engine::json_find(j, "soldiers");
    // The list must be present but may be empty, which gives a stream of snapshots with nobody in
    // them.
    if (!soldiers || !soldiers->is_array()) return r.fail("\"snapshots\" needs a \"soldiers\" list");
    for (const Json& sj : *soldiers) {
        ScriptSoldier s1;
        if (!read_soldier(r, sj, s1)) return false;
        s.soldiers.push_back(std::move(s1));
    }
    return true;
}

bool read_entry(Reader& r, const Json& j, ScriptEntry& e) {
    if (!j.is_object()) return r.fail("an entry must be an object");
    if (!r.known_keys(j,
                      {"on", "at", "every", "for", "replace", "send", "binary", "via", "snapshots", "close"}))
        return false;
    if (const Json* on = engine::json_find(j, "on")) {
        if (!on->is_string() || on->get_ref<const std::string&>().empty())
            return r.fail("\"on\" must be a message type");
        e.on = on->get<std::string>();
    }
    if (!r.number(j, "at", e.at, 0.0) || !r.number(j, "every", e.every, 0.0) ||
        !r.number(j, "for", e.duration, 0.0))
        return false;
    e.replace = engine::json_get_bool(j, "replace");
    if (const Json* send = engine::json_find(j, "send")) {
        // A single message is wrapped in a list, so both forms go through the same check and end
        // up in e.send.
        const Json list = send->is_array() ? *send : Json::array({*send});
        for (const Json& m : list) {
            if (!m.is_object() || !m.contains("t") || !m["t"].is_string())
                return r.fail("each message in \"send\" is an object with a \"t\"");
            e.send.push_back(m);
        }
    }
    if (const Json* bin = engine::json_find(j, "binary")) {
        // An empty body is refused because an empty e.binary is what tells fire and schedule that
        // the entry has none.
        if (!bin->is_string() || !engine::hex_decode(bin->get<std::string>(), e.binary) || e.binary.empty())
            return r.fail("\"binary\" must be a body in hexadecimal");
        if (!r.channel(j, e.binary_via)) return false;
    }
    if (const Json* snaps = engine::json_find(j, "snapshots")) {
        // Creates the stream with its default period and duration first. read_stream then
        // overwrites just the fields the script gives.
        e.snapshots.emplace();
        if (!read_stream(r, *snaps, *e.snapshots)) return false;
    }
    if (const Json* close = engine::json_find(j, "close")) {
        // The size is tested before the elements are touched, so a list such as [1000] is refused
        // without reading past its end.
        if (!close->is_array() || close->size() != 2 || !(*close)[0].is_number_integer() ||
            !(*close)[1].is_string())
            return r.fail("\"close\" is [code, reason]");
        e.close.emplace(int((*close)[0].get<int64_t>()), (*close)[1].get<std::string>());
    }
    // "replace": true is enough on its own, since it silences the built-in reaction. An entry with
    // just "on" would change nothing and is refused.
    if (e.send.empty() && e.binary.empty() && !e.snapshots && !e.close && !e.replace)
        return r.fail(
            "the entry does nothing: give it \"send\", \"binary\", \"snapshots\", \"close\" or \"replace\"");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Soldiers on their paths

uint8_t weapon_number(const Json& w, const ServerState& state) {
    // Numbers are clamped to one byte, so 300 becomes 255 and -1 becomes 0. For a name, a negative
    // index also becomes 0.
    if (w.is_number_integer()) return uint8_t(std::clamp<int64_t>(w.get<int64_t>(), 0, 255));
    if (w.is_string()) return uint8_t(std::max(0, state.weapon_index(w.get<std::string>())));
    return 0;
}

// The yaw that faces along (dx, dz): a yaw turns -z to (-sin yaw, 0, -cos yaw).
double facing(double dx, double dz) {
    // For a walk along +x, facing(4, 0) is atan2(-4, -0), which is -pi/2. For a walk along -z,
    // facing(0, -4) is atan2(-0, 4), which is 0.
    return std::atan2(-dx, -dz);
}

// ---------------------------------------------------------------------------------------------
// Playing a script

Json substitute(const Json& j, const Peer& p, int64_t lobby) {
    // Rebuilds the value recursively. A string counts as a placeholder when it matches as a whole,
    // so "hi $name" stays as it is. "$id" and "$lobby" turn into numbers, not strings, and object
    // keys are left alone.
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "$id") return p.player_id;
        if (s == "$name") return p.name;
        if (s == "$lobby") return lobby;
        return j;
    }
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json& e : j) out.push_back(substitute(e, p, lobby));
        return out;
    }
    if (j.is_object()) {
        Json out = Json::object();
        for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = substitute(*it, p, lobby);
        return out;
    }
    return j;
}

void fire(TestServer& server, const ScriptEntry& e, int peer_index) {
    Peer& p = server.peer(size_t(peer_index));
    if (!p.is_open()) return;
    // Looked up at the moment of sending, not when the entry was scheduled, so "$lobby" follows a
    // player who joined in between. It is 0 for a player in no lobby.
    const Lobby* lobby = server.state().lobby_of(p.player_id);
    for (const Json& m : e.send) server.send(substitute(m, p, lobby ? lobby->id : 0), &p);
    if (!e.binary.empty()) server.send_body(e.binary, e.binary_via, &p);
    // Closing comes last, so that the messages of the same entry are sent while the connection is
    // still open.
    if (e.close) server.close(e.close->first, e.close->second, &p);
}

// A timer that runs fn at start + k x step for k = 0, 1, ... while k x step <= duration and the
// peer is still open. Each due time is counted from the start, so the steps do not drift.
void repeat(TestServer& server, int peer, double start_ms, double step_ms, double duration_ms,
            std::function<void(double elapsed_ms)> fn) {
    // The function has to schedule itself again, so it holds a weak pointer to itself; a shared
    // one would form a cycle that is never freed. The callback of the pending timer holds the
    // owning pointer, and when no further timer is set the function goes away.
    auto tick = std::make_shared<std::function<void(int)>>();
    *tick = [&server, peer, start_ms, step_ms, duration_ms, fn = std::move(fn),
             weak = std::weak_ptr(tick)](int k) {
        if (!server.peer(size_t(peer)).is_open()) return;
        fn(k * step_ms);
        // With a step of 50 and a duration of 100 it runs at 0, 50 and 100, the end included. A
        // step or a duration of 0 gives a single run.
        if (step_ms <= 0 || (k + 1) * step_ms > duration_ms) return;
        if (auto next = weak.lock()) server.at(start_ms + (k + 1) * step_ms, [next, k] { (*next)(k + 1); });
    };
    server.at(start_ms, [tick] { (*tick)(0); });
}

void schedule(TestServer& server, const ScriptEntry& e, int peer, double trigger_ms) {
    const double start = trigger_ms + e.at * 1000.0;
    if (!e.send.empty() || !e.binary.empty() || e.close) {
        // The entry's default duration of 60 s applies when it repeats, so it is replaced by 0 for
        // a one-off. The callback takes a copy of the entry because it runs after this function
        // has returned.
        repeat(server, peer, start, e.every * 1000.0, e.every > 0 ? e.duration * 1000.0 : 0.0,
               [&server, e, peer](double) { fire(server, e, peer); });
    }
    // The stream keeps its own period and duration. The entry's "every" and "for" do not affect
    // it, but both parts begin at the same start.
    if (e.snapshots) {
        const ScriptStream stream = *e.snapshots;
        repeat(server, peer, start, stream.every * 1000.0, stream.duration * 1000.0,
               [&server, stream, peer](double elapsed_ms) {
                   // The place on the path comes from the planned time of the step, not from the
                   // clock, so a timer that runs late still shows the soldier where it was due.
                   const double t = elapsed_ms / 1000.0;
                   std::vector<SoldierState> states;
                   // The window includes from and excludes until: with until at 9 a soldier is
                   // gone from the snapshot at second 9 itself. When no soldier is left the
                   // snapshot is still sent, empty.
                   for (const ScriptSoldier& s : stream.soldiers)
                       if (t >= s.from && t < s.until) states.push_back(soldier_at(s, t, server.state()));
                   // Goes through a 64-bit integer and keeps the low 32 bits, so the time wraps to
                   // 0 after 4294967295 ms. Converting a larger double directly to uint32_t would
                   // be undefined.
                   const auto server_ms = uint32_t(int64_t(std::floor(server.now_ms())) & 0xFFFFFFFF);
                   server.send_snapshot(server_ms, states, stream.via, &server.peer(size_t(peer)));
               });
    }
}

} // namespace

std::optional<Script> parse_script(std::string_view text, std::string& error) {
    const std::optional<Json> j = engine::parse_json(text);
    if (!j) {
        error = "the script is not valid JSON";
        return std::nullopt;
    }
    if (!j->is_array()) {
        error = "the script must be a JSON list of entries";
        return std::nullopt;
    }
    Script script;
    // The first bad entry ends the reading, and the entries read before it are dropped, so a
    // caller gets a whole script or none. An empty list is a valid script.
    for (size_t i = 0; i < j->size(); ++i) {
        Reader r{error, "entry " + std::to_string(i + 1)};
        ScriptEntry e;
        if (!read_entry(r, (*j)[i], e)) return std::nullopt;
        script.entries.push_back(std::move(e));
    }
    return script;
}

std::optional<Script> load_script(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_script(text.str(), error);
}

SoldierState soldier_at(const ScriptSoldier& s, double t, const ServerState& state) {
    SoldierState out;
    out.id = s.id;
    out.pitch = s.pitch;
    out.crouch = s.crouch;
    out.lean = s.lean;
    out.flags = s.flags;
    out.weapon = weapon_number(s.weapon, state);
    out.back_weapon = weapon_number(s.back, state);
    if (s.path.empty()) return out;

    const double first = s.path.front()[0], last = s.path.back()[0];
    // For a path from 0 to 5, second 6 becomes 1, and second 5 is already the start of the next
    // round. The test last > first keeps a path of a single point away from fmod with a divisor of
    // 0.
    if (s.loop && last > first && t > first) t = first + std::fmod(t - first, last - first);
    // Ends at the last point whose time is not after t. With times 0, 2, 4, 5, second 3 gives 1,
    // and second 9 gives 3, which has no point after it.
    size_t seg = 0; // the segment [seg, seg + 1] holding t
    while (seg + 1 < s.path.size() && s.path[seg + 1][0] <= t) ++seg;
    const auto& a = s.path[seg];
    double yaw_dx = 0.0, yaw_dz = 0.0;
    if (t <= first || seg + 1 >= s.path.size()) {
        // Index 0 of a point is its time, hence the i + 1. The velocity is not set here, so a
        // soldier standing at either end keeps the default one.
        for (int i = 0; i < 3; ++i) out.pos[i] = (t <= first ? s.path.front() : s.path.back())[i + 1];
    } else {
        const auto& b = s.path[seg + 1];
        // From (2; z 0) to (4; z -4) at second 3, f is 0.5, so z is -2 and vel_z is -4 / 2 = -2.
        // Height is interpolated too, but has no velocity of its own here.
        const double f = (t - a[0]) / (b[0] - a[0]);
        for (int i = 0; i < 3; ++i) out.pos[i] = a[i + 1] + (b[i + 1] - a[i + 1]) * f;
        out.vel_x = (b[1] - a[1]) / (b[0] - a[0]);
        out.vel_z = (b[3] - a[3]) / (b[0] - a[0]);
    }
    // Face along the segment walked (or the last one walked, while standing still).
    for (size_t i = t <= first ? 1 : std::min(seg + 1, s.path.size() - 1); i > 0 && i < s.path.size(); --i) {
        // Steps back over legs without horizontal movement. With the soldier at rest between the
        // last two points, that leg gives (0, 0), and the one before it supplies the heading.
        yaw_dx = s.path[i][1] - s.path[i - 1][1];
        yaw_dz = s.path[i][3] - s.path[i - 1][3];
        if (yaw_dx != 0.0 || yaw_dz != 0.0) break;
    }
    // A yaw from the script wins over the heading. With a single point, or with vertical movement
    // alone, no direction is found and the yaw is 0.
    out.yaw = s.yaw ? *s.yaw : (yaw_dx != 0.0 || yaw_dz != 0.0 ? facing(yaw_dx, yaw_dz) : 0.0);
    return out;
}

void play_script(TestServer& server, const Script& script) {
    // A second call of server.on for a type replaces the first, so entries with the same "on" are
    // gathered into one reaction. They keep their order from the script.
    std::map<std::string, std::vector<ScriptEntry>> by_type;
    for (const ScriptEntry& e : script.entries) by_type[e.on].push_back(e);
    for (auto& [type, entries] : by_type) {
        // One entry with "replace" silences the built-in reaction for the type as a whole, also
        // when other entries of that type do not ask for it.
        const bool replace =
            std::any_of(entries.begin(), entries.end(), [](const ScriptEntry& e) { return e.replace; });
        // The reaction owns a copy of the entries, because by_type ends with this function. The
        // server is held by reference.
        server.on(type, [&server, entries = entries, replace](const Context& c) {
            if (!replace) c.run_default();
            // Read once, after the built-in reaction has run, so all entries of this message count
            // from the same moment. A further message schedules them again without cancelling
            // timers that are still pending.
            const double now = server.now_ms();
            for (const ScriptEntry& e : entries) schedule(server, e, c.peer.index, now);
        });
    }
}

} // namespace test_server
