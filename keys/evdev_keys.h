#pragma once
// Key capture on Linux: the kernel's input event codes (evdev; X11 and
// Wayland report them + 8 as the native scan code) to KeyCode, so that
// captured and recorded keys get the same codes as on a set-1 keyboard.
#include <cstdint>

#include "keys/key_code.h"

namespace tolvaren {

// 0 for codes that are not keys of the key table a PC keyboard can send.
KeyCode CodeOfEvdevKey(unsigned evdevCode);

// The evdev code of a key code, 0 when none; the inverse of CodeOfEvdevKey
// for every code it produces.
unsigned EvdevKeyOfCode(KeyCode code);

}  // namespace tolvaren
