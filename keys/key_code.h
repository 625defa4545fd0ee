#pragma once
// The identity of a key everywhere in memory.
//
//   0              no key
//   0x001..0x07F   set-1 make code of the key
//   0x100..0x17F   0x100 + second byte of an 0xE0-prefixed key, and the
//                  pseudo-keys (wheel, mouse buttons, zoom, clipboard, ...)
//   0x045          Pause (its E1 sequence); Num Lock is 0x145
//   512..529       G keys: 511 + G number (1..18)
#include <cstdint>

namespace tolvaren {

using KeyCode = std::uint16_t;

namespace key {
inline constexpr KeyCode kNone = 0;
inline constexpr KeyCode kLeftCtrl = 0x01D;
inline constexpr KeyCode kLeftShift = 0x02A;
inline constexpr KeyCode kRightShift = 0x036;
inline constexpr KeyCode kLeftAlt = 0x038;
inline constexpr KeyCode kPause = 0x045;
inline constexpr KeyCode kSysReq = 0x054;
inline constexpr KeyCode kKL = 0x071;
inline constexpr KeyCode kKR = 0x072;
inline constexpr KeyCode kRightCtrl = 0x11D;
inline constexpr KeyCode kRightShiftExtended = 0x136;  // second row of Right Shift
inline constexpr KeyCode kPrintScreen = 0x137;
inline constexpr KeyCode kRightAlt = 0x138;
inline constexpr KeyCode kNumLock = 0x145;
inline constexpr KeyCode kBreak = 0x146;
inline constexpr KeyCode kLeftWin = 0x15B;
inline constexpr KeyCode kRightWin = 0x15C;
inline constexpr KeyCode kWheelUp = 0x161;
inline constexpr KeyCode kWheelDown = 0x162;
inline constexpr KeyCode kMouseLeft = 0x171;
inline constexpr KeyCode kMouseRight = 0x172;
inline constexpr KeyCode kMouseMiddle = 0x173;
inline constexpr KeyCode kFirstGKey = 512;  // G1 of bank A
inline constexpr int kGKeyCount = 18;       // G1..G9 of bank A, then of bank B
}  // namespace key

// G key number n (1..18) and back.
constexpr KeyCode GKeyCode(int n) { return static_cast<KeyCode>(key::kFirstGKey + n - 1); }
constexpr bool IsGKey(KeyCode code) {
  return code >= key::kFirstGKey && code < key::kFirstGKey + key::kGKeyCount;
}

}  // namespace tolvaren
