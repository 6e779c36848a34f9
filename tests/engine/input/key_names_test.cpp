/*
 * Checks the display text of keys with a table of key and expected name. Named keys must give a
 * fixed spelling, character keys their UTF-8 text in upper case, and codes that are neither must
 * give "Unknown".
 */
#include "engine/input/key_names.h"

#include <gtest/gtest.h>

using namespace engine;

// The named keys are the ones the binding list translates, so their spelling is fixed.
TEST(KeyNames, NamesShownInTheBindingList) {
    // A character key is its code point cast to Key. 0x20AC, the euro sign, has no upper case and
    // comes back as itself; 0xD800 is a surrogate, which UTF-8 cannot carry. None gives an empty
    // text, not "Unknown".
    const std::pair<Key, const char*> cases[] = {
        {Key::W, "W"},
        {Key::Num1, "1"},
        {Key::BracketLeft, "["},
        {Key::QuoteLeft, "`"},
        {Key::Apostrophe, "'"},
        {Key::Space, "Space"},
        {Key::Shift, "Shift"},
        {Key::Ctrl, "Ctrl"},
        {Key::Alt, "Alt"},
        {Key::Tab, "Tab"},
        {Key::Enter, "Enter"},
        {Key::Backspace, "Backspace"},
        {Key::Escape, "Escape"},
        {Key::CapsLock, "CapsLock"},
        {Key::Insert, "Insert"},
        {Key::Delete, "Delete"},
        {Key::Home, "Home"},
        {Key::End, "End"},
        {Key::PageUp, "PageUp"},
        {Key::PageDown, "PageDown"},
        {Key::Left, "Left"},
        {Key::Right, "Right"},
        {Key::Up, "Up"},
        {Key::Down, "Down"},
        {Key::Menu, "Menu"},
        {Key::F1, "F1"},
        {Key::F12, "F12"},
        {Key::Kp1, "Kp 1"},
        {Key::KpAdd, "Kp Add"},
        {Key::KpEnter, "Kp Enter"},
        {Key(0xE9), "\xC3\x89"},  // a layout's é shows as É
        {Key(0x416), "\xD0\x96"}, // Ж as the layout gives it
        {Key(0x20AC), "\xE2\x82\xAC"},
        {Key::None, ""},
        {Key(7), "Unknown"},
        {Key(0xD800), "Unknown"},
        {Key(int32_t(Key::Special) + 999), "Unknown"},
        {Key(-5), "Unknown"},
    };
    // Several rows expect "Unknown", so the number tells them apart.
    for (auto [key, name] : cases) EXPECT_EQ(key_name(key), name) << int32_t(key);
}
