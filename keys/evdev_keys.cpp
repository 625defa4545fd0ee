#include "keys/evdev_keys.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tolvaren {
namespace {

struct EvdevKey {
  std::uint16_t evdev;
  KeyCode code;  // set-1 make code, 0x100 + second byte for E0 keys
};

// Evdev codes 1..83 and 87, 88 are the set-1 make codes themselves. Num Lock
// (make code 45) is kept as 0x145, apart from Pause (E1 1D 45).
constexpr EvdevKey kExtraKeys[] = {
    {69, 0x145},   // NUMLOCK
    {86, 0x056},   // 102ND: the key beside left Shift (K45)
    {89, 0x073},   // RO (K56)
    {92, 0x079},   // HENKAN (CHG)
    {93, 0x070},   // KATAKANAHIRAGANA (ROMA)
    {94, 0x07B},   // MUHENKAN (N-CHG)
    {96, 0x11C},   // KPENTER         E0 1C
    {97, 0x11D},   // RIGHTCTRL       E0 1D
    {98, 0x135},   // KPSLASH         E0 35
    {99, 0x137},   // SYSRQ: Print Screen E0 37 (Alt+Print's 54 is read the same)
    {100, 0x138},  // RIGHTALT        E0 38
    {102, 0x147},  // HOME            E0 47
    {103, 0x148},  // UP              E0 48
    {104, 0x149},  // PAGEUP          E0 49
    {105, 0x14B},  // LEFT            E0 4B
    {106, 0x14D},  // RIGHT           E0 4D
    {107, 0x14F},  // END             E0 4F
    {108, 0x150},  // DOWN            E0 50
    {109, 0x151},  // PAGEDOWN        E0 51
    {110, 0x152},  // INSERT          E0 52
    {111, 0x153},  // DELETE          E0 53
    {113, 0x120},  // MUTE            E0 20
    {114, 0x12E},  // VOLUMEDOWN      E0 2E
    {115, 0x130},  // VOLUMEUP        E0 30
    {116, 0x15E},  // POWER           E0 5E
    {119, 0x045},  // PAUSE           E1 1D 45
    {121, 0x07E},  // KPCOMMA (K107)
    {122, 0x072},  // HANGEUL (KR): release-only F2
    {123, 0x071},  // HANJA (KL): release-only F1
    {124, 0x07D},  // YEN (K14)
    {125, 0x15B},  // LEFTMETA        E0 5B
    {126, 0x15C},  // RIGHTMETA       E0 5C
    {127, 0x15D},  // COMPOSE (App)   E0 5D
    {128, 0x168},  // STOP (WWW Stop) E0 68
    {140, 0x121},  // CALC            E0 21
    {142, 0x15F},  // SLEEP           E0 5F
    {143, 0x163},  // WAKEUP          E0 63
    {155, 0x16C},  // MAIL            E0 6C
    {156, 0x166},  // BOOKMARKS       E0 66
    {157, 0x16B},  // COMPUTER        E0 6B
    {158, 0x16A},  // BACK            E0 6A
    {159, 0x169},  // FORWARD         E0 69
    {163, 0x119},  // NEXTSONG        E0 19
    {164, 0x122},  // PLAYPAUSE       E0 22
    {165, 0x110},  // PREVIOUSSONG    E0 10
    {166, 0x124},  // STOPCD          E0 24
    {172, 0x132},  // HOMEPAGE        E0 32
    {173, 0x167},  // REFRESH         E0 67
    {183, 0x064},  // F13
    {217, 0x165},  // SEARCH          E0 65
    {226, 0x16D},  // MEDIA           E0 6D
};

constexpr bool IsDirectEvdev(unsigned evdev) {
  return (evdev >= 1 && evdev <= 83 && evdev != 69) || evdev == 87 || evdev == 88;
}

}  // namespace

KeyCode CodeOfEvdevKey(unsigned evdevCode) {
  if (IsDirectEvdev(evdevCode)) return static_cast<KeyCode>(evdevCode);
  const auto it = std::find_if(std::begin(kExtraKeys), std::end(kExtraKeys),
                               [evdevCode](const EvdevKey& k) { return k.evdev == evdevCode; });
  return it == std::end(kExtraKeys) ? key::kNone : it->code;
}

unsigned EvdevKeyOfCode(KeyCode code) {
  if (IsDirectEvdev(code)) return code;
  const auto it = std::find_if(std::begin(kExtraKeys), std::end(kExtraKeys),
                               [code](const EvdevKey& k) { return k.code == code; });
  return it == std::end(kExtraKeys) ? 0 : it->evdev;
}

}  // namespace tolvaren
