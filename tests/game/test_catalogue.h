// Installs a translation catalogue for one test and puts English back afterwards.
#pragma once

#include "engine/text/po_catalogue.h"
#include "engine/text/translator.h"

#include <gtest/gtest.h>
#include <string_view>

// Keep one instance alive at a time: the translator is shared, and the destructor clears it, which
// would also end an outer instance.
struct ScopedCatalogue {
    ScopedCatalogue(std::string_view locale, std::string_view po_text) {
        engine::PoCatalogue cat;
        auto report = cat.parse(po_text);
        // A dropped entry fails the test, but the catalogue is still installed.
        EXPECT_EQ(report.dropped, 0u)
            << "test catalogue has a syntax error near line " << report.first_error_line;
        engine::translator().add_catalogue(locale, std::move(cat));
        engine::translator().set_locale(locale);
    }
    ~ScopedCatalogue() {
        engine::translator().clear();
        engine::translator().set_locale("en");
    }
};
