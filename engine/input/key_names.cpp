/*
 * Finds a key's display name in a fixed table or, failing that, reads the key code itself as a
 * Unicode code point. The fallback works because character keys use their character's value as
 * their code. key_name drops codes that are not characters and sends the rest through upper_latin1
 * and utf8_append.
 */
#include "engine/input/key_names.h"

#include "engine/core/utf8.h"

#include <cstddef>

namespace engine {

namespace {

struct NamedKey {
    Key key;
    const char* name;
};

// Searched from the top, and the first match wins. Space needs its entry, because code 32 fails
// the character test in key_name.
const NamedKey NAMED_KEYS[] = {
    {Key::Space, "Space"},
    {Key::Escape, "Escape"},
    {Key::Tab, "Tab"},
    {Key::Backtab, "Backtab"},
    {Key::Backspace, "Backspace"},
    {Key::Enter, "Enter"},
    {Key::KpEnter, "Kp Enter"},
    {Key::Insert, "Insert"},
    {Key::Delete, "Delete"},
    {Key::Pause, "Pause"},
    {Key::Print, "Print"},
    {Key::Home, "Home"},
    {Key::End, "End"},
    {Key::Left, "Left"},
    {Key::Up, "Up"},
    {Key::Right, "Right"},
    {Key::Down, "Down"},
    {Key::PageUp, "PageUp"},
    {Key::PageDown, "PageDown"},
    {Key::Shift, "Shift"},
    {Key::Ctrl, "Ctrl"},
    {Key::Meta, "Meta"},
    {Key::Alt, "Alt"},
    {Key::CapsLock, "CapsLock"},
    {Key::NumLock, "NumLock"},
    {Key::ScrollLock, "ScrollLock"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::F11, "F11"},
    {Key::F12, "F12"},
    {Key::Kp0, "Kp 0"},
    {Key::Kp1, "Kp 1"},
    {Key::Kp2, "Kp 2"},
    {Key::Kp3, "Kp 3"},
    {Key::Kp4, "Kp 4"},
    {Key::Kp5, "Kp 5"},
    {Key::Kp6, "Kp 6"},
    {Key::Kp7, "Kp 7"},
    {Key::Kp8, "Kp 8"},
    {Key::Kp9, "Kp 9"},
    {Key::KpMultiply, "Kp Multiply"},
    {Key::KpDivide, "Kp Divide"},
    {Key::KpSubtract, "Kp Subtract"},
    {Key::KpPeriod, "Kp Period"},
    {Key::KpAdd, "Kp Add"},
    {Key::Menu, "Menu"},
    {Key::Back, "Back"},
};

// Upper case for ASCII and Latin-1 letters, which covers what keyboard layouts put on letter keys
// here; other characters show as the layout gives them.
uint32_t upper_latin1(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    // 0xE0 to 0xFE sit 32 above their capitals: 0xE9 (é) becomes 0xC9 (É). 0xF7 is the division
    // sign and would turn into the multiplication sign 0xD7; 0xFF (ÿ) stays as it is because its
    // capital lies outside Latin-1.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
    return cp;
}

} // namespace

std::string key_name(Key key) {
    if (key == Key::None) return {};
    for (const NamedKey& k : NAMED_KEYS) {
        if (k.key == key) return k.name;
    }
    // Unsigned, so a negative code becomes a huge value and fails the range test.
    auto code = uint32_t(key);
    // Characters: printable ASCII, then any Unicode scalar value outside the surrogates.
    bool printable =
        (code > 32 && code < 127) || (code >= 0xA0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
    if (!printable) return "Unknown";
    std::string out;
    utf8_append(out, upper_latin1(code));
    return out;
}

} // namespace engine
