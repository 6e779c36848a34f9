// The plural rule of a catalogue header: any text either compiles or leaves the English rule,
// and every count picks a form that exists.
#include "engine/text/plural_rule.h"
#include "tests/fuzz/fuzz_check.h"

#include <limits>

namespace {

constexpr int MAX_FORMS = 16; // the most forms a header may give

void check_rule(const engine::PluralRule& rule) {
    FUZZ_CHECK(rule.nplurals() >= 1 && rule.nplurals() <= MAX_FORMS);
    if (rule.is_english()) FUZZ_CHECK(rule.nplurals() == 2);
    constexpr int64_t edges[] = {std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::min() + 1,
                                 std::numeric_limits<int64_t>::max(),
                                 -1000001,
                                 1000001,
                                 4294967296};
    for (int64_t n = -120; n <= 1200; ++n) {
        const int form = rule.index(n);
        FUZZ_CHECK(form >= 0 && form < rule.nplurals());
        // Negative counts behave like their magnitude.
        if (n < 0) FUZZ_CHECK(form == rule.index(-n));
    }
    for (int64_t n : edges) {
        const int form = rule.index(n);
        FUZZ_CHECK(form >= 0 && form < rule.nplurals());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const int forms = in.u8() % 20; // some counts past the limit, which must be refused
    const std::string_view text = fuzz::as_text(in.rest());

    engine::PluralRule header;
    const bool header_ok = header.parse_header(text);
    if (!header_ok) FUZZ_CHECK(header.is_english());
    check_rule(header);

    engine::PluralRule expression;
    const bool expression_ok = expression.parse_expression(text, forms);
    if (!expression_ok) FUZZ_CHECK(expression.is_english());
    if (expression_ok) FUZZ_CHECK(expression.nplurals() == forms);
    check_rule(expression);

    // A refused text leaves a rule that held something before as the English rule, not half-made.
    engine::PluralRule reused;
    reused.parse_header("nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
                        "(n%100<10 || n%100>=20) ? 1 : 2);");
    if (!reused.parse_header(text))
        FUZZ_CHECK(reused.is_english() && reused.nplurals() == 2);
    else
        FUZZ_CHECK(reused.nplurals() == header.nplurals());
    return 0;
}
