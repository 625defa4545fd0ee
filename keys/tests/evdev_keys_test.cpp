/*
 * Checks that the translation between Linux evdev key numbers and the program's key codes agrees
 * with the kernel's names and can be undone. A fixed list pins single pairs, then two sweeps run
 * over the buttons of the key picture and over the evdev range below KEY_MAX. In both directions 0
 * means no key.
 */
#include "keys/evdev_keys.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "keys/key_buttons.h"
#include "keys/key_table.h"

namespace tolvaren {
namespace {

// Checked against the kernel's own names for the codes.
TEST(EvdevKeys, KernelCodesGiveSetOneCodes) {
  // The last two rows must give 0: they hold numbers without a key code, a mouse button and values
  // at or beyond KEY_MAX.
  const std::pair<unsigned, KeyCode> cases[] = {
      {KEY_ESC, 0x001},        {KEY_A, 0x01E},          {KEY_LEFTCTRL, 0x01D},
      {KEY_RIGHTCTRL, 0x11D},  {KEY_LEFTSHIFT, 0x02A},  {KEY_RIGHTSHIFT, 0x036},
      {KEY_LEFTALT, 0x038},    {KEY_RIGHTALT, 0x138},   {KEY_LEFTMETA, 0x15B},
      {KEY_RIGHTMETA, 0x15C},  {KEY_COMPOSE, 0x15D},    {KEY_NUMLOCK, 0x145},
      {KEY_PAUSE, 0x045},      {KEY_SCROLLLOCK, 0x046}, {KEY_SYSRQ, 0x137},
      {KEY_KPENTER, 0x11C},    {KEY_ENTER, 0x01C},      {KEY_KPSLASH, 0x135},
      {KEY_KPASTERISK, 0x037}, {KEY_KPDOT, 0x053},      {KEY_F11, 0x057},
      {KEY_F12, 0x058},        {KEY_F13, 0x064},        {KEY_102ND, 0x056},
      {KEY_RO, 0x073},         {KEY_YEN, 0x07D},        {KEY_KPCOMMA, 0x07E},
      {KEY_HENKAN, 0x079},     {KEY_MUHENKAN, 0x07B},   {KEY_KATAKANAHIRAGANA, 0x070},
      {KEY_HANJA, 0x071},      {KEY_HANGEUL, 0x072},    {KEY_UP, 0x148},
      {KEY_DELETE, 0x153},     {KEY_MUTE, 0x120},       {KEY_VOLUMEUP, 0x130},
      {KEY_PLAYPAUSE, 0x122},  {KEY_PREVIOUSSONG, 0x110}, {KEY_CALC, 0x121},
      {KEY_MAIL, 0x16C},       {KEY_HOMEPAGE, 0x132},   {KEY_SEARCH, 0x165},
      {KEY_MEDIA, 0x16D},      {KEY_POWER, 0x15E},      {KEY_SLEEP, 0x15F},
      {KEY_WAKEUP, 0x163},     {KEY_STOP, 0x168},       {KEY_COMPUTER, 0x16B},
      {0, 0},                  {84, 0},                 {KEY_KPEQUAL, 0},
      {BTN_LEFT, 0},           {KEY_MAX, 0},            {0xFFFF, 0},
  };
  for (const auto& [evdev, code] : cases) EXPECT_EQ(CodeOfEvdevKey(evdev), code) << evdev;
}

TEST(EvdevKeys, EveryPictureKeyCanBeCaptured) {
  for (const KeyButton& b : KeyButtons()) {
    if (b.code == 0) continue;
    const unsigned evdev = EvdevKeyOfCode(b.code);
    EXPECT_NE(evdev, 0u) << b.controlId;
    // The return trip catches a button code that leads to the evdev number of a different key.
    EXPECT_EQ(CodeOfEvdevKey(evdev), b.code) << b.controlId;
  }
}

// Captured codes are the ones the keyboard-message conversion gives: keys of
// the table, never the forms it replaces.
TEST(EvdevKeys, CapturedCodesAreTableKeys) {
  for (unsigned evdev = 0; evdev < KEY_MAX; ++evdev) {
    const KeyCode code = CodeOfEvdevKey(evdev);
    if (code == 0) continue;
    EXPECT_TRUE(RowOf(code)->HasKey()) << evdev;
    // CodeOfKeyMessage turns these three into 0x137, 0x036 and 0x045, so capture must not yield
    // them either.
    EXPECT_NE(code, 0x054);
    EXPECT_NE(code, 0x136);
    EXPECT_NE(code, 0x146);
    // Holds only if no two evdev numbers share a key code, as the reverse lookup can return just
    // one of them.
    EXPECT_EQ(EvdevKeyOfCode(code), evdev);
  }
}

}  // namespace
}  // namespace tolvaren
