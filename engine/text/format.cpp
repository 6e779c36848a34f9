/*
 * Builds text from templates by two routes: percent placeholders that take arguments in order, and
 * names in braces looked up in a Dictionary. For the first, format_printf has parse_spec read a
 * placeholder, then convert turns the argument into text and hands it to pad. A placeholder that
 * cannot be filled stays in the output as written and clears ok. The two functions with an English
 * fallback rely on that flag to decide whether to format again.
 */
#include "engine/text/format.h"

#include "engine/text/unicode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace engine {

namespace {

constexpr int MAX_WIDTH = 256;
constexpr int MAX_PRECISION = 20;

struct Spec {
    bool left = false;
    bool zero = false;
    bool plus = false;
    int width = 0;
    int precision = -1;
    char conv = 0;
};

// Parses the placeholder after '%' at tmpl[i]; on success i is past the conversion character.
bool parse_spec(std::string_view tmpl, size_t& i, Spec& spec) {
    for (; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        if (c == '-')
            spec.left = true;
        else if (c == '0')
            spec.zero = true;
        else if (c == '+')
            spec.plus = true;
        else
            break;
    }
    // Reads digits at i and fails when there are none or the value passes max. Testing after each
    // digit also keeps v from overflowing: for a width of 2569, 256 passes and the next digit
    // fails.
    auto number = [&](int& out, int max) {
        size_t start = i;
        int v = 0;
        while (i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9') {
            v = v * 10 + (tmpl[i] - '0');
            if (v > max) return false;
            ++i;
        }
        out = v;
        return i > start;
    };
    // Leading zeros were already taken as flags, so "%05d" arrives here with zero set and a width
    // of 5. Width may be absent, but a '.' must be followed by digits.
    if (i < tmpl.size() && tmpl[i] >= '1' && tmpl[i] <= '9' && !number(spec.width, MAX_WIDTH)) return false;
    if (i < tmpl.size() && tmpl[i] == '.') {
        ++i;
        if (!number(spec.precision, MAX_PRECISION)) return false;
    }
    if (i >= tmpl.size()) return false;
    spec.conv = tmpl[i++];
    switch (spec.conv) {
    case 's':
        // Text takes neither a precision nor a plus sign. A zero flag is accepted, but pad then
        // fills with spaces because the body is not numeric.
        return spec.precision < 0 && !spec.plus;
    case 'd':
    case 'i':
        return spec.precision < 0;
    case 'f':
        return true;
    default:
        return false;
    }
}

// Width is a minimum measured with utf8_length, not in bytes, and a longer body is never cut. Left
// alignment wins over zero fill: "%-05d" with 7 gives "7" and four spaces.
void pad(std::string& out, std::string_view body, const Spec& spec, bool numeric) {
    size_t len = utf8_length(body);
    size_t fill = size_t(spec.width) > len ? size_t(spec.width) - len : 0;
    if (spec.left) {
        out += body;
        out.append(fill, ' ');
    } else if (spec.zero && numeric) {
        // Zeros go after the sign: "-007".
        size_t sign = !body.empty() && (body[0] == '-' || body[0] == '+') ? 1 : 0;
        out += body.substr(0, sign);
        out.append(fill, '0');
        out += body.substr(sign);
    } else {
        out.append(fill, ' ');
        out += body;
    }
}

std::string shortest_real(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double, so
    // 0.1 gives "0.1".
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

// Converts one argument; false when it does not fit the placeholder.
bool convert(const Spec& spec, const Variant& arg, std::string& out) {
    std::string body;
    bool numeric = spec.conv != 's';
    if (spec.conv == 's') {
        body = display_text(arg);
    } else if (spec.conv == 'd' || spec.conv == 'i') {
        int64_t v = 0;
        if (arg.is_int()) {
            v = arg.as_int();
        } else if (arg.is_real() && std::isfinite(arg.as_real()) && std::fabs(arg.as_real()) < 9.2e18) {
            // The range test above keeps the value inside int64_t, where the cast is defined. The
            // fraction is dropped toward zero: -2.7 becomes -2.
            v = int64_t(std::trunc(arg.as_real()));
        } else {
            return false;
        }
        body = std::to_string(v);
        // to_string writes only a minus sign, so the plus is added by hand; zero counts as
        // positive and gives "+0".
        if (spec.plus && v >= 0) body.insert(body.begin(), '+');
    } else {
        if (!arg.is_number()) return false;
        char buf[400]; // %.20f of the largest double needs 330
        std::snprintf(buf, sizeof buf, spec.plus ? "%+.*f" : "%.*f", spec.precision < 0 ? 6 : spec.precision,
                      arg.as_real());
        body = buf;
        // Infinity and NaN are padded as text, since zeros in front of "inf" would make no sense.
        numeric = std::isfinite(arg.as_real());
    }
    pad(out, body, spec, numeric);
    return true;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

// Strings come out unquoted and Nil as nothing, so "%4s" with Nil still yields four spaces.
std::string display_text(const Variant& v) {
    switch (v.type()) {
    case Variant::Type::Nil:
        return {};
    case Variant::Type::String:
        return *v.string_ptr();
    case Variant::Type::Real:
        return shortest_real(v.as_real());
    default:
        return v.to_debug_string();
    }
}

std::string format_printf(std::string_view tmpl, std::span<const Variant> args, bool* ok) {
    std::string out;
    out.reserve(tmpl.size() + 16);
    bool good = true;
    size_t next = 0;
    for (size_t i = 0; i < tmpl.size();) {
        char c = tmpl[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < tmpl.size() && tmpl[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t start = i++;
        Spec spec;
        // convert appends to out only once it has succeeded, so a failure leaves nothing half
        // written. The argument is not used up either: "%q %d" with 5 gives "%q 5" and ok false.
        // Arguments left over at the end are no failure.
        if (!parse_spec(tmpl, i, spec) || next >= args.size() || !convert(spec, args[next], out)) {
            // Keep what was written so the fault shows, and go on after the '%'.
            good = false;
            out += '%';
            i = start + 1;
            continue;
        }
        ++next;
    }
    if (ok) *ok = good;
    return out;
}

std::string format_printf(std::string_view tmpl, std::initializer_list<Variant> args, bool* ok) {
    return format_printf(tmpl, std::span<const Variant>(args.begin(), args.size()), ok);
}

std::string format_named(std::string_view tmpl, const Dictionary& values, bool* ok) {
    std::string out;
    out.reserve(tmpl.size() + 16);
    bool good = true;
    for (size_t i = 0; i < tmpl.size();) {
        if (tmpl[i] == '{') {
            size_t end = i + 1;
            while (end < tmpl.size() && is_name_char(tmpl[end])) ++end;
            // Anything but a nonempty name closed by '}' is plain text, so "{}" and "{a b}" are
            // copied unchanged and do not clear ok.
            if (end > i + 1 && end < tmpl.size() && tmpl[end] == '}') {
                std::string_view name = tmpl.substr(i + 1, end - i - 1);
                if (const Variant* v = values.find(name)) {
                    // The value is appended and never scanned again, so braces inside it are not
                    // expanded.
                    out += display_text(*v);
                } else {
                    good = false;
                    out += tmpl.substr(i, end - i + 1);
                }
                i = end + 1;
                continue;
            }
        }
        out += tmpl[i++];
    }
    if (ok) *ok = good;
    return out;
}

std::string format_or_english(std::string_view translated, std::string_view english,
                              std::span<const Variant> args) {
    bool ok = false;
    std::string out = format_printf(translated, args, &ok);
    // Equal templates would fail in the same way, so the first result is returned with its
    // unfilled placeholders still visible.
    if (ok || translated == english) return out;
    return format_printf(english, args);
}

std::string format_named_or_english(std::string_view translated, std::string_view english,
                                    const Dictionary& values) {
    bool ok = false;
    std::string out = format_named(translated, values, &ok);
    if (ok || translated == english) return out;
    return format_named(english, values);
}

} // namespace engine
