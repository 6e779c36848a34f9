// Display names of key codes, as shown in the key-binding list.
//
// Named keys use one word each ("Space", "Shift", "Ctrl", "Escape", "CapsLock", "PageUp", "F1");
// keypad keys start with "Kp " ("Kp 1", "Kp Add"); printable keys show their character, letters in
// upper case ("W", "1", "[", and any other character a layout gives, such as "É").
#pragma once

#include "engine/core/input_event.h"

#include <string>

namespace engine {

// "" for Key::None; "Unknown" for a code that is neither a named key nor a character.
std::string key_name(Key key);

} // namespace engine
