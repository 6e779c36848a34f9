// The safe formatter, with texts from the server as its arguments: a template from the input and
// arguments of every kind. Whatever the template, the formatter reads no argument that is not
// there and its output stays near the size of what it was given; a server text given as an
// argument comes out exactly as it came in, never read as a template, and so does a server text
// shown through Game::server_text while no translation exists.
#include "engine/core/variant.h"
#include "engine/text/format.h"
#include "engine/text/translator.h"
#include "game/core/game.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<engine::Variant> take_args(fuzz::Input& in) {
    std::vector<engine::Variant> args;
    const int count = in.u8() % 6;
    for (int i = 0; i < count; ++i) {
        switch (in.u8() % 5) {
        case 0:
            args.emplace_back();
            break;
        case 1:
            args.emplace_back(in.boolean());
            break;
        case 2: {
            int64_t v = 0;
            const auto b = in.bytes(8);
            std::memcpy(&v, b.data(), b.size());
            args.emplace_back(v);
            break;
        }
        case 3: {
            double v = 0;
            const auto b = in.bytes(8);
            std::memcpy(&v, b.data(), b.size());
            args.emplace_back(v);
            break;
        }
        default:
            args.emplace_back(std::string(in.text()));
        }
    }
    return args;
}

size_t count_of(std::string_view s, char c) {
    size_t n = 0;
    for (char x : s) n += x == c ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const std::string_view tmpl = in.text();
    const std::string_view server = in.text(); // a text as the server sends it
    const std::vector<engine::Variant> args = take_args(in);

    // printf form: every placeholder is checked against its argument.
    bool ok = true;
    const std::string out = engine::format_printf(tmpl, args, &ok);
    if (tmpl.find('%') == std::string_view::npos) FUZZ_CHECK(ok && out == tmpl);
    size_t widest = 0;
    for (const engine::Variant& a : args) widest = std::max(widest, engine::display_text(a).size());
    // Each placeholder gives at most its argument, a width of 256 or a real of 309 digits and 20 decimals.
    FUZZ_CHECK(out.size() <= tmpl.size() + count_of(tmpl, '%') * (widest + 400));

    // Named form: a brace that opens no placeholder stays as it is.
    engine::Dictionary values;
    values.set("name", std::string(server));
    if (!args.empty()) values.set("n", args[0]);
    bool named_ok = true;
    const std::string named = engine::format_named(tmpl, values, &named_ok);
    if (tmpl.find('{') == std::string_view::npos) FUZZ_CHECK(named_ok && named == tmpl);
    FUZZ_CHECK(named.size() <= tmpl.size() + count_of(tmpl, '{') * (widest + server.size()));

    // A translation that does not fit its arguments gives the English form.
    const std::string either = engine::format_or_english(tmpl, "%s", args);
    if (!ok) FUZZ_CHECK(either == engine::format_printf("%s", args));

    // Server texts are arguments, never templates.
    const std::string text(server);
    bool plain_ok = false;
    FUZZ_CHECK(engine::format_printf("%s", {engine::Variant(text)}, &plain_ok) == text && plain_ok);
    const std::string padded = engine::format_printf("[%-3s]", {engine::Variant(text)}, &plain_ok);
    FUZZ_CHECK(padded.compare(1, text.size(), text) == 0 && plain_ok);
    FUZZ_CHECK(engine::format_named("<{name}>", values, &plain_ok) == "<" + text + ">" && plain_ok);

    // Shown with no catalogue in force, a server text is exactly what came.
    FUZZ_CHECK(orvel::Game::server_text(server) == text);
    const std::string code(tmpl.substr(0, std::min<size_t>(tmpl.size(), 12)));
    const std::string error = orvel::Game::server_error(code, server);
    if (code != "version" && code != "account" && code != "too_many") FUZZ_CHECK(error == text);
    return 0;
}
