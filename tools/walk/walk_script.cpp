/*
 * Turns the text of a walk script into WalkSteps, checking the arguments before a step is handed
 * out. parse_walk_script cuts a line into words and gives them to parse_line, which picks the
 * command by the first word and fills the fields that command uses; the small helpers before it
 * check and convert single words. A failure sends its reason back up, where it gets the line
 * number and the list is emptied, so a caller receives the whole script or no steps.
 */
#include "tools/walk/walk_script.h"

#include "engine/input/key_names.h"
#include "game/core/weapon_catalogue.h"
#include "tools/walk/stand_in_world.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace walk {

namespace {

using engine::InputEvent;
using engine::Key;

// Compares without regard to case. The casts to unsigned char matter: std::tolower is undefined
// for a negative char, which a non-ASCII byte can be.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The key or mouse button of that name, pressed or released.
bool key_event(std::string_view name, bool pressed, InputEvent& out) {
    if (same_name(name, "MouseLeft") || same_name(name, "MouseRight")) {
        const int button = same_name(name, "MouseLeft") ? engine::MOUSE_LEFT : engine::MOUSE_RIGHT;
        out = InputEvent::mouse_button(button, pressed);
        return true;
    }
    auto try_range = [&](int32_t from, int32_t to) {
        for (int32_t code = from; code <= to; ++code) {
            const Key k = Key(code);
            const std::string shown = engine::key_name(k);
            // Codes without a name are skipped, or the script word "unknown" would match the first
            // of them.
            if (shown != "Unknown" && same_name(shown, name)) {
                out = InputEvent::key(k, pressed);
                return true;
            }
        }
        return false;
    };
    const int32_t special = int32_t(Key::Special);
    // Printable ASCII is searched first, then the 101 codes after Key::Special; if two codes share
    // a name, the first one found wins.
    return try_range(32, 126) || try_range(special + 1, special + 101);
}

// The number must fill the whole word: "64x" stops at the x and fails, as does "+64", since
// from_chars takes no plus sign. A number outside lo..hi also fails, but is already in `out` by
// then.
bool whole(std::string_view s, int lo, int hi, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= lo && out <= hi;
}

bool real(const std::string& s, float& out) {
    std::istringstream in(s);
    in >> out;
    // Reading a number up to the last character sets eof without failing, so "1.5" passes, while
    // "1.5x" stops at the x, short of the end, and is refused.
    return in && in.eof() && std::abs(out) <= 100000.0f;
}

// Spot names are matched with their exact case, unlike key names. "start" is not in the table:
// parse_line takes it before asking here.
bool spot_named(std::string_view name, glm::vec3& out) {
    struct Spot {
        const char* name;
        glm::vec3 at;
    };
    static const Spot SPOTS[] = {
        {"open", StandInWorld::OPEN},       {"ramp_30", StandInWorld::RAMP_30},
        {"ramp_60", StandInWorld::RAMP_60}, {"steps", StandInWorld::STEPS},
        {"curb", StandInWorld::CURB},       {"tunnel", StandInWorld::TUNNEL},
        {"wall", StandInWorld::WALL},
    };
    for (const Spot& s : SPOTS)
        if (name == s.name) {
            out = s.at;
            return true;
        }
    return false;
}

// The name becomes a file name in the output folder, so dots and slashes are refused: it can't
// carry its own extension or lead to another folder.
bool shot_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

// A drop's label as the server gives it: a frag, a box of a known calibre, or a gun with a model.
bool drop_label(std::string_view label) {
    using orvel::WeaponCatalogue;
    if (label == "grenade") return true;
    // Cuts off the five characters of the prefix, so "ammo:9mm" looks up "9mm".
    if (label.starts_with("ammo:")) return WeaponCatalogue::ammo_info(label.substr(5)) != nullptr;
    return WeaponCatalogue::is_gun_id(label) && !WeaponCatalogue::model_path(label).empty();
}

// One line's command; false with the reason in `why`.
bool parse_line(const std::vector<std::string>& w, WalkStep& step, std::string& why) {
    // Needs at least one word; parse_walk_script skips blank lines before calling.
    const std::string& cmd = w[0];
    const size_t args = w.size() - 1;
    // Returns false in every case, so `return fail(...)` both records the reason and ends the
    // parse.
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        return false;
    };
    auto want = [&](size_t n) {
        // The right side runs only when the count is wrong, so `why` stays untouched on a match.
        return args == n || fail(cmd + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments"));
    };
    if (cmd == "rate") {
        step.kind = WalkStep::Kind::Rate;
        if (!want(1)) return false;
        if (!whole(w[1], 10, 1000, step.count)) return fail("rate: a whole number from 10 to 1000");
    } else if (cmd == "spot") {
        step.kind = WalkStep::Kind::Spot;
        // The map's own spawn points: "spot team T I" (team 0 or 1) and "spot ffa I", I from 0.
        if (args == 3 && w[1] == "team") {
            if (!whole(w[2], 0, 1, step.team) || !whole(w[3], 0, 99, step.index))
                return fail("spot team: a team 0 or 1 and a point's number from 0");
            return true;
        }
        if (args == 2 && w[1] == "ffa") {
            if (!whole(w[2], 0, 99, step.index)) return fail("spot ffa: a point's number from 0");
            return true;
        }
        // The team and ffa forms have returned by now. One with the wrong count, such as "spot
        // team 1", ends here and is told that spot takes 1 argument.
        if (!want(1)) return false;
        step.start = w[1] == "start";
        if (!step.start && !spot_named(w[1], step.spot))
            return fail(
                "spot: start, team T I, ffa I, or one of open, ramp_30, ramp_60, steps, curb, tunnel, "
                "wall");
    } else if (cmd == "hold" || cmd == "release" || cmd == "tap") {
        step.kind = cmd == "hold"  ? WalkStep::Kind::Hold
                    : cmd == "tap" ? WalkStep::Kind::Tap
                                   : WalkStep::Kind::Release;
        if (args == 0) return fail(cmd + " needs at least one key");
        for (size_t i = 1; i < w.size(); ++i) {
            InputEvent ev;
            // Hold and tap both store presses; the step's kind is what tells them apart.
            if (!key_event(w[i], step.kind != WalkStep::Kind::Release, ev))
                return fail("unknown key '" + w[i] + "'");
            step.keys.push_back(ev);
        }
    } else if (cmd == "look") {
        step.kind = WalkStep::Kind::Look;
        if (!want(2)) return false;
        if (!real(w[1], step.look.x) || !real(w[2], step.look.y)) return fail("look: two numbers of pixels");
    } else if (cmd == "wait") {
        step.kind = WalkStep::Kind::Wait;
        if (!want(1)) return false;
        if (!whole(w[1], 1, 100000, step.count)) return fail("wait: a whole number of steps from 1");
    } else if (cmd == "shot") {
        step.kind = WalkStep::Kind::Shot;
        if (!want(1)) return false;
        if (!shot_name(w[1])) return fail("shot: a name of letters, digits, '-' and '_'");
        step.name = w[1];
    } else if (cmd == "item") {
        step.kind = WalkStep::Kind::Item;
        if (!want(1)) return false;
        if (!orvel::WeaponCatalogue::has_stats(w[1])) return fail("item: a weapon id of the catalogue");
        step.name = w[1];
    } else if (cmd == "burst") {
        step.kind = WalkStep::Kind::Burst;
        if (!want(1)) return false;
        if (!whole(w[1], 1, 100, step.count)) return fail("burst: a whole number of shots from 1 to 100");
    } else if (cmd == "explode") {
        step.kind = WalkStep::Kind::Explode;
        if (!want(1)) return false;
        // The distance goes into at.x; at.y keeps its 0, which means straight ahead.
        if (!real(w[1], step.at.x) || step.at.x < 0.5f || step.at.x > 100.0f)
            return fail("explode: metres ahead, from 0.5 to 100");
    } else if (cmd == "pickup") {
        step.kind = WalkStep::Kind::Pickup;
        if (!want(3)) return false;
        if (!drop_label(w[1])) return fail("pickup: \"grenade\", \"ammo:\" and a calibre, or a gun's id");
        if (!real(w[2], step.at.x) || !real(w[3], step.at.y) || std::abs(step.at.x) > 100.0f ||
            std::abs(step.at.y) > 100.0f)
            return fail("pickup: metres ahead and to the right, within 100");
        step.name = w[1];
    } else {
        return fail("unknown command '" + cmd + "'");
    }
    return true;
}

} // namespace

bool parse_walk_script(std::string_view text, std::vector<WalkStep>& out, std::string& error) {
    out.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    // Counts blank and comment lines too, as `continue` still runs the increment, so the number
    // matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // Cuts at the first '#' even inside a word: "hold W#x" becomes "hold W".
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        // Splitting on whitespace also drops the carriage return that a Windows line ending leaves
        // behind.
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        WalkStep step;
        step.line = number;
        std::string why;
        if (!parse_line(w, step, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            // Drops the good steps before the bad line too, so half a script can't be run by
            // mistake.
            out.clear();
            return false;
        }
        out.push_back(std::move(step));
    }
    return true;
}

} // namespace walk
