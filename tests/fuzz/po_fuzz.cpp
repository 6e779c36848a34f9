// A .po catalogue: whatever the text, reading keeps counts consistent, every kept translation is
// found again and is not empty, and every count picks a form inside the rule's range.
#include "engine/text/po_catalogue.h"
#include "engine/text/translator.h"
#include "tests/fuzz/fuzz_check.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const std::string_view probe = in.text(); // a msgid to look up (and, after a 0x04, a context)
    const std::string_view text = fuzz::as_text(in.rest());

    engine::PoCatalogue cat;
    const engine::PoCatalogue::ParseReport report = cat.parse(text);
    FUZZ_CHECK(report.entries == cat.size());
    FUZZ_CHECK((report.dropped == 0) == (report.first_error_line == 0));
    if (report.first_error_line != 0) {
        size_t lines = 1;
        for (char c : text) lines += c == '\n' ? 1 : 0;
        FUZZ_CHECK(report.first_error_line <= lines);
    }
    FUZZ_CHECK(cat.plural_rule().nplurals() >= 1 && cat.plural_rule().nplurals() <= 16);

    // Reading is a function of the text: a second catalogue agrees, and re-reading replaces.
    engine::PoCatalogue again;
    again.parse("msgid \"left over\"\nmsgstr \"x\"\n");
    const engine::PoCatalogue::ParseReport second = again.parse(text);
    FUZZ_CHECK(second.entries == report.entries && second.dropped == report.dropped &&
               second.first_error_line == report.first_error_line);
    FUZZ_CHECK(again.size() == cat.size() && again.language() == cat.language());

    const size_t cut = probe.find('\x04');
    const std::string_view context =
        cut == std::string_view::npos ? std::string_view{} : probe.substr(0, cut);
    const std::string_view msgid = cut == std::string_view::npos ? probe : probe.substr(cut + 1);
    if (const std::string* found = cat.find(context, msgid)) {
        FUZZ_CHECK(!found->empty());
        const std::string* other = again.find(context, msgid);
        FUZZ_CHECK(other && *other == *found);
    }
    for (int64_t n :
         {int64_t(0), int64_t(1), int64_t(2), int64_t(5), int64_t(11), int64_t(21), int64_t(-3)}) {
        if (const std::string* form = cat.find_plural(context, msgid, n)) FUZZ_CHECK(!form->empty());
    }

    // Through the translator: a lookup never fails and gives the text back when untranslated.
    engine::Translator tr;
    tr.add_catalogue("ru", std::move(cat));
    tr.set_locale("ru");
    const std::string shown = tr.tr_ctx(context, msgid);
    if (!again.find(context, msgid)) FUZZ_CHECK(shown == msgid);
    const std::string plural = tr.tr_n_ctx(context, msgid, "plural", 7);
    if (!again.find_plural(context, msgid, 7)) FUZZ_CHECK(plural == "plural");
    return 0;
}
