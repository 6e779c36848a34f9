/*
 * Turns server messages in JSON into typed records, on top of a small set of checked field
 * readers. Each reader looks up one key and answers nullopt when the field is absent or has the
 * wrong type; the integer readers also test ranges, except net_seed, which wraps instead. The
 * from_json builders then decide what a nullopt means: a required field refuses the whole record,
 * an optional one takes a default. Nested records go through the same builders, and a list entry
 * that fails is skipped without refusing its parent. NetMatch's message handlers call the readers
 * directly and choose their own defaults.
 */
#include "game/online/net_records.h"

#include "engine/io/json_util.h"

#include <cmath>
#include <limits>

namespace orvel {

namespace {

constexpr int64_t I32_MIN = std::numeric_limits<int32_t>::min();
constexpr int64_t I32_MAX = std::numeric_limits<int32_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// A field of the wrong type reads the same as a missing one: both give def, so callers cannot tell
// them apart.
std::string text_or(const Json& j, std::string_view key, std::string_view def = {}) {
    return net_text(j, key).value_or(std::string(def));
}

// The strings of a list; other entries are dropped.
std::vector<std::string> text_list(const Json& j, std::string_view key) {
    std::vector<std::string> out;
    if (const Json* list = engine::json_get_array(j, key); list && list->is_array())
        for (const Json& e : *list)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

// Returns a copy that is always an object, so callers can look up keys in it without testing for
// null first.
Json object_or_empty(const Json& j, std::string_view key) {
    const Json* v = engine::json_find(j, key);
    return v && v->is_object() ? *v : Json::object();
}

} // namespace

// Reads a whole number within lo..hi, both included. A value outside is refused, never clamped, so
// callers see the same nullopt as for a missing field.
std::optional<int64_t> net_whole(const Json& obj, std::string_view key, int64_t lo, int64_t hi) {
    const Json* v = engine::json_find(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    // Unsigned has to be tested first: is_number_integer is also true for unsigned values, and
    // reading one above 2^63-1 as int64_t would turn it negative.
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        // A negative hi is ruled out before it is cast, since -1 as uint64_t would be the largest
        // bound and let everything through. Once u <= hi holds, the cast of u to int64_t cannot
        // overflow.
        if (hi < 0 || u > uint64_t(hi) || int64_t(u) < lo) return std::nullopt;
        return int64_t(u);
    }
    if (v->is_number_integer()) {
        const int64_t i = v->get<int64_t>();
        if (i < lo || i > hi) return std::nullopt;
        return i;
    }
    // A real: truncated, and compared as a double before it becomes an integer.
    const double d = std::trunc(v->get<double>());
    // Truncation came first, so 2.9 counts as 2 and -0.5 passes a lower bound of 0. The bounds are
    // rounded here too: double(I64_MAX) is 2^63, which is why this test alone would let 2^63
    // through.
    if (!std::isfinite(d) || d < double(lo) || d > double(hi)) return std::nullopt;
    if (d >= 9223372036854775808.0) return std::nullopt; // 2^63: no int64 holds it
    const auto i = int64_t(d);
    // Compared again as integers, because beyond 2^53 a bound may have been rounded as a double:
    // hi = 2^53+3 becomes 2^53+4 and would admit that value.
    if (i < lo || i > hi) return std::nullopt;
    return i;
}

std::optional<std::string> net_text(const Json& obj, std::string_view key) {
    const Json* v = engine::json_find(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Only a JSON boolean counts. A 1 or "true" gives nullopt, so NetMatch::_on_hit_confirm, for one,
// takes "killed": 1 as false.
std::optional<bool> net_flag(const Json& obj, std::string_view key) {
    const Json* v = engine::json_find(obj, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> net_real(const Json& obj, std::string_view key) {
    const Json* v = engine::json_find(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Takes the first three elements and ignores further ones: [1,2,3,4] gives (1,2,3), while [1,2] is
// refused. One bad component refuses the whole vector.
std::optional<glm::vec3> net_vec3(const Json& value) {
    if (!value.is_array() || value.size() < 3) return std::nullopt;
    glm::vec3 out(0.0f);
    for (int i = 0; i < 3; ++i) {
        const Json& e = value[size_t(i)];
        if (!e.is_number()) return std::nullopt;
        out[i] = float(e.get<double>()); // a value beyond float's range becomes infinite: refused
        if (!std::isfinite(out[i])) return std::nullopt;
    }
    return out;
}

std::optional<glm::vec3> net_vec3(const Json& obj, std::string_view key) {
    const Json* v = engine::json_find(obj, key);
    return v ? net_vec3(*v) : std::nullopt;
}

// Whole numbers are not refused for their size; the low 32 bits are kept. So -1 gives 4294967295
// and 4294967297 gives 1.
std::optional<uint32_t> net_seed(const Json& obj, std::string_view key) {
    const Json* v = engine::json_find(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    // Conversions to uint32_t are modulo 2^32; a real goes through int64_t first, since turning
    // a negative or huge double straight into an unsigned integer is undefined.
    if (v->is_number_unsigned()) return uint32_t(v->get<uint64_t>());
    if (v->is_number_integer()) return uint32_t(v->get<int64_t>());
    const double d = std::trunc(v->get<double>());
    // The bounds are uneven on purpose of range: -2^63 is a valid int64_t, 2^63 is not.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return uint32_t(int64_t(d));
}

std::optional<RosterEntry> RosterEntry::from_json(const Json& j) {
    const std::optional<int64_t> id = net_whole(j, "id", I64_MIN, I64_MAX);
    if (!j.is_object() || !id) return std::nullopt;
    RosterEntry e;
    e.id = *id;
    e.name = text_or(j, "name");
    // The 32-bit range keeps the cast to int from changing the value; a team of 3000000000 is
    // refused and becomes 0.
    e.team = int(net_whole(j, "team", I32_MIN, I32_MAX).value_or(0));
    e.ping = net_whole(j, "ping", 0, I32_MAX).value_or(0);
    e.host = net_flag(j, "host").value_or(false);
    e.look = object_or_empty(j, "look");
    return e;
}

// Only the id is required. A lobby is public unless the message says otherwise, and bad roster
// entries are dropped, so players can be shorter than the list received.
std::optional<LobbyInfo> LobbyInfo::from_json(const Json& j) {
    const std::optional<int64_t> id = net_whole(j, "id", I64_MIN, I64_MAX);
    if (!j.is_object() || !id) return std::nullopt;
    LobbyInfo l;
    l.id = *id;
    l.name = text_or(j, "name");
    l.code = text_or(j, "code");
    l.host = net_whole(j, "host", I64_MIN, I64_MAX).value_or(0);
    l.official = net_flag(j, "official").value_or(false);
    l.is_public = net_flag(j, "public").value_or(true);
    l.locked = net_flag(j, "locked").value_or(false);
    l.phase = text_or(j, "phase");
    l.rules = object_or_empty(j, "rules");
    if (const Json* list = engine::json_get_array(j, "players"); list && list->is_array())
        for (const Json& e : *list)
            if (std::optional<RosterEntry> r = RosterEntry::from_json(e)) l.players.push_back(std::move(*r));
    l.raw = j;
    return l;
}

// Stricter than LobbyInfo: seven fields are required, and a count out of range, such as players =
// -1, refuses the whole summary.
std::optional<LobbySummary> LobbySummary::from_json(const Json& j) {
    const std::optional<int64_t> id = net_whole(j, "id", I64_MIN, I64_MAX);
    const std::optional<std::string> name = net_text(j, "name"), mode = net_text(j, "mode"),
                                     map = net_text(j, "map"), phase = net_text(j, "phase");
    const std::optional<int64_t> players = net_whole(j, "players", 0, I32_MAX);
    const std::optional<int64_t> max = net_whole(j, "max", 0, I32_MAX);
    if (!j.is_object() || !id || !name || !mode || !map || !phase || !players || !max) return std::nullopt;
    LobbySummary s;
    s.id = *id;
    s.name = *name;
    s.mode = *mode;
    s.map = *map;
    s.players = *players;
    s.max = *max;
    s.phase = *phase;
    s.official = net_flag(j, "official").value_or(false);
    s.locked = net_flag(j, "locked").value_or(false);
    s.joinable = net_flag(j, "joinable").value_or(true);
    s.mods = text_list(j, "mods");
    return s;
}

std::optional<RulesPreset> RulesPreset::from_json(const Json& j) {
    std::optional<std::string> id = net_text(j, "id");
    if (!j.is_object() || !id) return std::nullopt;
    return RulesPreset{
        .id = std::move(*id), .name = text_or(j, "name"), .rules = object_or_empty(j, "rules")};
}

std::optional<WelcomeMessage> WelcomeMessage::from_json(const Json& j, int64_t default_port) {
    const std::optional<int64_t> id = net_whole(j, "id", I64_MIN, I64_MAX);
    std::optional<std::string> name = net_text(j, "name");
    if (!j.is_object() || !id || !name) return std::nullopt;
    WelcomeMessage w;
    w.id = *id;
    w.name = std::move(*name);

    // The datagram session. A value out of its range is kept as 0, which the channel refuses as
    // invalid data; only a missing port falls back to the default.
    const Json udp = object_or_empty(j, "udp");
    w.udp.session = net_whole(udp, "session", 1, 0xffffffffLL).value_or(0);
    w.udp.key = text_or(udp, "key");
    w.has_udp_port = engine::json_has(udp, "port");
    // Reads has_udp_port, so that is set first. A port of 70000 is present but out of range and
    // becomes 0, not default_port.
    w.udp.port = w.has_udp_port ? net_whole(udp, "port", 1, 65535).value_or(0) : default_port;

    if (const Json* acc = engine::json_find(j, "account"); acc && acc->is_object()) w.account = *acc;
    // Positions are wire numbers: a bad entry keeps its place as "".
    if (const Json* list = engine::json_get_array(j, "weapons"); list && list->is_array())
        for (const Json& e : *list) w.weapons.push_back(e.is_string() ? e.get<std::string>() : std::string());
    if (const Json* list = engine::json_get_array(j, "presets"); list && list->is_array())
        for (const Json& e : *list)
            if (std::optional<RulesPreset> p = RulesPreset::from_json(e)) w.presets.push_back(std::move(*p));
    // text_list closes the gaps left by bad entries, so unlike in weapons, an index here need not
    // match the position in the message.
    w.modes = text_list(j, "modes");
    w.maps = text_list(j, "maps");
    w.primaries = text_list(j, "primaries");
    w.choice_guns = text_list(j, "choice_guns");
    // An item whose price is negative, too large or not a number is left out, and NetMatch::price
    // then answers 0 for it. A price of 99.9 is stored as 99.
    if (const Json* prices = engine::json_find(j, "prices"); prices && prices->is_object())
        for (auto it = prices->begin(); it != prices->end(); ++it)
            if (std::optional<int64_t> p = net_whole(*prices, it.key(), 0, I32_MAX)) w.prices[it.key()] = *p;
    // Each section is a pair, [title, [items]]. A malformed pair is skipped, but a section whose
    // item list ends up empty is kept.
    if (const Json* shop = engine::json_get_array(j, "shop"); shop && shop->is_array()) {
        for (const Json& e : *shop) {
            const Json* title = engine::json_at(e, 0);
            const Json* items = engine::json_at(e, 1);
            if (!title || !title->is_string() || !items || !items->is_array()) continue;
            BuySection s{.title = title->get<std::string>()};
            for (const Json& item : *items)
                if (item.is_string()) s.items.push_back(item.get<std::string>());
            w.shop.push_back(std::move(s));
        }
    }
    w.motd = text_or(j, "motd");
    // Out of range means the default, not the nearest bound: 0 and MAX_TICK_RATE + 1 both give
    // DEFAULT_TICK_RATE.
    w.tick_rate = int(net_whole(j, "tick_rate", 1, MAX_TICK_RATE).value_or(DEFAULT_TICK_RATE));
    // A full copy of the message, the datagram key included, which is why wipe_udp_key has to
    // reach into raw as well.
    w.raw = j;
    return w;
}

// Removes the key from both udp.key and raw, so whoever needs it must have read it before. The
// bytes are overwritten before clear, which by itself only sets the length to zero.
void WelcomeMessage::wipe_udp_key() {
    engine::crypto::secure_wipe(udp.key.data(), udp.key.size());
    udp.key.clear();
    // contains is asked before indexing, since operator[] on a non-const object would insert a
    // null "udp".
    if (!raw.is_object() || !raw.contains("udp")) return;
    Json& u = raw["udp"];
    if (!u.is_object() || !u.contains("key")) return;
    if (Json& k = u["key"]; k.is_string()) {
        // By reference, so that the wipe reaches the string stored inside raw and not a copy of
        // it.
        std::string& text = k.get_ref<std::string&>();
        engine::crypto::secure_wipe(text.data(), text.size());
    }
    // Outside the string test, so a key of another type is removed too.
    u.erase("key");
}

} // namespace orvel
