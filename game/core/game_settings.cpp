// Game: the settings table, loading, saving, resetting and the stored-file migrations.
#include "engine/core/log.h"
#include "engine/io/config_file.h"
#include "game/core/game.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using engine::Variant;

namespace {

// What a loaded value must satisfy.
struct Check {
    // Only a Range check uses lo and hi. The two choice kinds look their values up in Game's own
    // lists, so nothing is given here.
    enum Kind { None, Range, UiScale, FpsLimit } kind = None;
    double lo = 0, hi = 0;
};
// These four names are the words of the check column in ORVEL_SETTINGS, so they must be defined
// wherever that list is expanded. They are undefined again once the table is built, to keep such
// short names from reaching the rest of the file.
#define NONE (Check{})
#define RANGE(lo, hi) (Check{Check::Range, double(lo), double(hi)})
#define UI_SCALE_CHOICE (Check{Check::UiScale})
#define FPS_LIMIT_CHOICE (Check{Check::FpsLimit})

// The interface scale is compared exactly, so a number merely close to a choice is refused. The
// frame rate is cast to int, which is sound because read_number has by then refused fractions and
// numbers that do not fit an int. The other kinds pass, Range having been dealt with before.
bool passes_choice(const Check& c, double v) {
    if (c.kind == Check::UiScale)
        return std::find(Game::UI_SCALES.begin(), Game::UI_SCALES.end(), v) != Game::UI_SCALES.end();
    if (c.kind == Check::FpsLimit)
        return std::find(Game::FPS_LIMITS.begin(), Game::FPS_LIMITS.end(), int(v)) != Game::FPS_LIMITS.end();
    return true;
}

// What became of a value given to a setting.
enum class Read {
    // Taken and Clamped both mean that the member was written; after the other two it still holds
    // its old value.
    Taken,      // stored as it was
    Clamped,    // a number outside the setting's range, stored as the nearest end
    WrongKind,  // another type (or a fraction for a whole number): ignored
    NotAChoice, // a number that is none of the setting's choices: ignored
};

// Reads v into out when it has the setting's type and passes its check. A value of another type
// or outside the choices is ignored (the member keeps its value and its type); a number outside
// the range is clamped.
Read read_value(const Variant& v, bool& out, const Check&) {
    // There is no conversion from numbers: a stored 1 is not taken for true.
    if (!v.is_bool()) return Read::WrongKind;
    out = v.as_bool();
    return Read::Taken;
}
// The part shared by the int and double readers. It may write d even when the answer is a refusal,
// so a caller copies d into its member only after Taken or Clamped.
Read read_number(const Variant& v, const Check& c, bool whole, double& d) {
    if (!v.is_number()) return Read::WrongKind;
    d = v.as_real();
    // This has to come before the range test: every comparison with NaN is false, so NaN would
    // pass as being in range. For a whole-number setting 2.0 is accepted and 2.5 is refused, not
    // rounded.
    if (!std::isfinite(d) || (whole && std::floor(d) != d)) return Read::WrongKind;
    Read r = Read::Taken;
    // Both ends belong to the range. A volume of 1.7 against RANGE(0.0, 1.0) becomes 1.0 and is
    // reported as Clamped.
    if (c.kind == Check::Range && (d < c.lo || d > c.hi)) {
        d = std::clamp(d, c.lo, c.hi);
        r = Read::Clamped;
    }
    // Casting a double that does not fit to int is undefined, so such a number is refused here. A
    // ranged setting has already been pulled in by now (a pixel_size of 1e12 has become 6), which
    // leaves this test to settings without a range, such as match_diff, and to fps_limit.
    if (whole && (d < -2147483648.0 || d > 2147483647.0)) return Read::WrongKind;
    if (!passes_choice(c, d)) return Read::NotAChoice;
    return r;
}
Read read_value(const Variant& v, int& out, const Check& c) {
    double d = 0;
    const Read r = read_number(v, c, true, d);
    // The cast is exact, since read_number lets through only whole numbers that fit an int.
    if (r == Read::Taken || r == Read::Clamped) out = int(d);
    return r;
}
Read read_value(const Variant& v, double& out, const Check& c) {
    double d = 0;
    const Read r = read_number(v, c, false, d);
    if (r == Read::Taken || r == Read::Clamped) out = d;
    return r;
}
// Any text is taken, the empty one included. An unknown map or loadout id is therefore stored as
// it came, and the code that looks it up has to cope with it.
Read read_value(const Variant& v, std::string& out, const Check&) {
    const std::string* s = v.string_ptr();
    if (!s) return Read::WrongKind;
    out = *s;
    return Read::Taken;
}
// Only the type is tested; the components are stored as they are.
Read read_value(const Variant& v, engine::Color& out, const Check&) {
    if (v.type() != Variant::Type::Color) return Read::WrongKind;
    out = v.as_color();
    return Read::Taken;
}
// Replaces the whole dictionary, with no merging and no look at its entries.
Read read_value(const Variant& v, engine::Dictionary& out, const Check&) {
    const engine::Dictionary* d = v.as_dict();
    if (!d) return Read::WrongKind;
    out = *d;
    return Read::Taken;
}

// One row of the settings table: a setting's names and check, with the functions that reach its
// member of Game. The functions are plain pointers and take the Game as an argument, so one table
// serves without holding a Game itself.
struct Accessor {
    SettingInfo info;
    Check check;
    Variant (*get)(const Game&);
    Read (*set)(Game&, const Variant&);
    Variant (*start)(bool phone);
};

// Turns one line of the list into an Accessor. The lambdas capture nothing, as they must to become
// plain function pointers, so the check is written out again inside the setter. The member's type
// picks the read_value overload. Converting the start value to the setting's type first makes
// Quality::HIGH an int and "yard" a std::string before a Variant holds it. The last lambda's
// parameter is on_phone because the macro would replace the word phone.
#define ORVEL_ACCESSOR(section, type, name, desktop, phone, check)                                           \
    Accessor{SettingInfo{#name, #section}, check, [](const Game& g) { return Variant(g.name); },             \
             [](Game& g, const Variant& v) { return read_value(v, g.name, check); },                         \
             [](bool on_phone) { return on_phone ? Variant(type(phone)) : Variant(type(desktop)); }},

// Built on the first call and kept for the life of the program. Its rows follow the list, which
// fixes the order in which settings are loaded and saved.
const std::vector<Accessor>& accessors() {
    static const std::vector<Accessor> table = {ORVEL_SETTINGS(ORVEL_ACCESSOR)};
    return table;
}

#undef ORVEL_ACCESSOR
#undef NONE
#undef RANGE
#undef UI_SCALE_CHOICE
#undef FPS_LIMIT_CHOICE

// A copy of the info column alone, so that saved() can hand out one unbroken span of SettingInfo
// without showing the accessors. Being static, it keeps that span and the pointers from
// find_setting valid.
const std::vector<SettingInfo>& saved_table() {
    static const std::vector<SettingInfo> t = [] {
        std::vector<SettingInfo> out;
        for (const Accessor& a : accessors()) out.push_back(a.info);
        return out;
    }();
    return t;
}

// Compares names exactly, case included, and returns null for an unknown one, which each caller
// tests for.
const Accessor* find_accessor(std::string_view name) {
    for (const Accessor& a : accessors())
        if (a.info.name == name) return &a;
    return nullptr;
}

// The settings with a reset value: the crosshair group, the aim-and-view group and the picture group.
constexpr std::string_view DEFAULT_KEYS[] = {
    "crosshair_style", "ch_size",         "ch_thickness",    "ch_gap",      "ch_dynamic",   "ch_dot",
    "ch_color",        "ch_opacity",      "ch_outline",      "ch_show_ads", "hit_marker",   "hit_marker_size",
    "ch_dot_size",     "ch_outline_size", "ch_spread_scale", "ch_custom",   "ads_zoom",     "ads_speed",
    "toggle_sprint",   "head_bob",        "weapon_bob",      "weapon_sway", "camera_shake", "camera_tilt",
    "dynamic_fov",     "damage_arcs",     "brightness",      "contrast",    "saturation",   "sharp_upscale",
};
// Adding or dropping a key means changing this number too. It does not prove that the names exist:
// a misspelt one compiles and shows up only as the warning in reset_keys.
static_assert(std::size(DEFAULT_KEYS) == 30);

} // namespace

std::span<const SettingInfo> Game::saved() {
    return saved_table();
}

const SettingInfo* Game::find_setting(std::string_view name) {
    for (const SettingInfo& s : saved_table())
        if (s.name == name) return &s;
    return nullptr;
}

std::span<const std::string_view> Game::defaults_keys() {
    return DEFAULT_KEYS;
}

// Tells whether reset_keys will accept the name. A setting can be in the table and still answer
// false, as volume does.
bool Game::has_default(std::string_view name) {
    return std::find(std::begin(DEFAULT_KEYS), std::end(DEFAULT_KEYS), name) != std::end(DEFAULT_KEYS);
}

// An unknown name gives an empty Variant.
Variant Game::get_setting(std::string_view name) const {
    const Accessor* a = find_accessor(name);
    return a ? a->get(*this) : Variant();
}

// A clamped value counts as success, so true does not mean that the value was stored as given:
// setting volume to 1.7 returns true and leaves 1.0. On false the member is unchanged. Nothing is
// applied or saved here.
bool Game::set_setting(std::string_view name, const Variant& value) {
    const Accessor* a = find_accessor(name);
    if (!a) return false;
    const Read r = a->set(*this, value);
    return r == Read::Taken || r == Read::Clamped;
}

// Overwrites every setting in the table, not just those whose phone value differs. The values go
// through the same checks as loaded ones, so a phone start value outside its range would be
// clamped without a message.
void Game::_apply_phone_start_values() {
    for (const Accessor& a : accessors()) a.set(*this, a.start(true));
}

// Works on top of the values the members already have, so whatever should act as a default must be
// set before the call. The migrations at the end read the stamps that the loop has just loaded and
// must stay after it.
void Game::load_settings() {
    engine::ConfigFile cfg;
    engine::ConfigFile::ParseReport report;
    if (cfg.load(_platform->settings_path(), &report) != engine::FileStatus::Ok) {
        // Without a readable file the current values stand. They are stamped as current so that
        // the next save does not produce a file which the following load would migrate, replacing
        // a phone's graphics or clearing the touch layout.
        graphics_rev = GRAPHICS_REV;
        touch_layout_rev = TOUCH_LAYOUT_REV;
        return;
    }
    if (report.dropped_lines > 0) {
        engine::log_warn("settings: {} damaged line(s) ignored, the first at line {}", report.dropped_lines,
                         report.first_dropped_line);
    }
    for (const Accessor& a : accessors()) {
        // A setting missing from the file keeps the value it had, such as one from the phone
        // preset.
        if (!cfg.has_key(a.info.section, a.info.name)) continue;
        const Variant stored = cfg.get(a.info.section, a.info.name);
        switch (a.set(*this, stored)) {
        case Read::Taken:
            break;
        case Read::Clamped:
            // The member is read back after the set, so the message shows the value now in force.
            // Clamped comes only from a Range check, so lo and hi have a meaning here.
            engine::log_warn("settings: '{}' = {} is outside {} to {}; using {}", a.info.name,
                             stored.to_debug_string(), a.check.lo, a.check.hi,
                             a.get(*this).to_debug_string());
            break;
        case Read::WrongKind:
            engine::log_warn("settings: '{}' has a value of the wrong kind; keeping {}", a.info.name,
                             a.get(*this).to_debug_string());
            break;
        case Read::NotAChoice:
            engine::log_warn("settings: '{}' = {} is not one of its choices; keeping {}", a.info.name,
                             stored.to_debug_string(), a.get(*this).to_debug_string());
            break;
        }
    }
    // Stored actions are laid over the present bindings one by one, so an action that the file
    // does not mention keeps its binding. Each record passes through Binding and back, which gives
    // it the form Binding writes. A missing or wrong-typed map changes nothing.
    if (const engine::Dictionary* map = cfg.get("bindings", "map").as_dict()) {
        for (const auto& [action, record] : *map)
            bindings.set(action, Binding::from_variant(record).to_variant());
    }
    // On a phone, a file with an older stamp has the preset of its tier applied over the graphics
    // values just loaded. The stamp is then raised, so once saved the player's later choices are
    // left alone. On other devices only the stamp changes.
    if (is_mobile() && graphics_rev < GRAPHICS_REV) apply_preset(phone_tier());
    graphics_rev = GRAPHICS_REV;
    // Folds larger numbers into the two valid values: 6 becomes 1, 3 becomes 0, while 0 and 1 stay
    // as they are. The clamp below is then left with negative numbers, which become 0.
    if (match_size > 1) match_size = match_size >= 5 ? 1 : 0;
    match_size = std::clamp(match_size, 0, 1);
    // A layout with an older stamp is dropped whole, not converted. As with the graphics stamp,
    // raising it keeps a layout made later from being cleared on the next load.
    if (touch_layout_rev < TOUCH_LAYOUT_REV) touch_layout.clear();
    touch_layout_rev = TOUCH_LAYOUT_REV;
}

void Game::save_settings() {
    engine::ConfigFile cfg;
    // The file is written from an empty ConfigFile, so keys that are neither in the table nor the
    // bindings map do not survive a save.
    for (const Accessor& a : accessors()) cfg.set(a.info.section, a.info.name, a.get(*this));
    cfg.set("bindings", "map", Variant(bindings));
    if (!cfg.save(_platform->settings_path())) {
        // Silent for the player; the old file is still whole and the next save tries again.
        engine::log_debug("settings: could not write {}", _platform->settings_path());
    }
}

void Game::reset_keys(std::span<const std::string_view> keys) {
    for (std::string_view k : keys) {
        const Accessor* a = find_accessor(k);
        // A refused key is skipped with a warning and the rest of the batch still goes through.
        // Settings that exist but are not in DEFAULT_KEYS are refused as well.
        if (!a || !has_default(k)) {
            engine::log_warn("reset_keys: '{}' has no reset value", k);
            continue;
        }
        // The desktop start value serves phones too, because every key in DEFAULT_KEYS has the
        // same value in both columns. A key whose columns differ, such as render_scale with 1.0
        // and 0.5, would get the desktop value on a phone.
        a->set(*this, a->start(false));
    }
    // Done once after the loop, so a batch costs one push and one file write. It also happens when
    // the list is empty or every key was refused.
    apply_settings();
    save_settings();
}

} // namespace orvel
