/*
 * Runs DescribeKeyAction over a table of keys and actions and compares the text and the assigned
 * flag. Lookup supplies the texts from a small map, and a one-entry list supplies the macro name.
 * An unassigned key gives its bare name; an assigned one adds " = " and, for some types, a
 * bracketed name.
 */
#include "config/describe_key_action.h"

#include <gtest/gtest.h>

#include <map>

namespace tolvaren {
namespace {

// The transparent comparison lets find take a string_view without building a string first.
const std::map<std::string, std::string, std::less<>> kTexts = {
    {"IDS_KEYBOARD_A", "A"},         {"IDS_KEYBOARD_LSHIFT", "Shift"},
    {"MEDIA_MUTE_8", "Mute"},        {"KEY_PROMPT_SET", " = "},
    {"KEY_PROMPT_SINGLE", "key("},   {"KEY_PROMPT_MACRO", "macro("},
    {"KEY_PROMPT_MEDIA", "media("},  {"KEY_PROMPT_FUNCTION", "function("},
    {"FUNC_KEY_DESC3", "Lock Win"},  {"UNKNOWN_KEY", "?%X"},
};

std::string Lookup(std::string_view key) {
  const auto it = kTexts.find(key);
  return it == kTexts.end() ? std::string() : it->second;
}

KeyAction Action(KeyActionType type, std::uint32_t value = 0) {
  KeyAction a;
  a.SetType(type);
  a.value = value;
  return a;
}

TEST(DescribeKeyAction, TextForEveryType) {
  // The only macro has id 2, so value 2 can match by id but not as a list position.
  MacroList macros = {NewMacroRecord(u"Run \u00e9", 2)};
  struct Case {
    KeyCode key;
    KeyAction action;
    std::string text;
    bool assigned;
  };
  // Text keys count one above the value: media 7 reads MEDIA_MUTE_8, function 2 reads
  // FUNC_KEY_DESC3. Code 0x0FE has no name and goes through "?%X" to give ?FE. G keys run in nines
  // from 512, so 520 is G9 of the first bank and 521 is G1 of bank B.
  const Case cases[] = {
      {0x01E, Action(KeyActionType::Default), "A", false},
      {512 + 9, Action(KeyActionType::Default), "G1", false},  // bank B G1
      {520, Action(KeyActionType::Disabled), "G9 = ", true},
      {0x01E, Action(KeyActionType::Key, 0x02A), "A = key(Shift)", true},
      {0x01E, Action(KeyActionType::Key, 0x0FE), "A = key(?FE)", true},
      {0x01E, Action(KeyActionType::PlayMacro, 2), "A = macro(Run \u00e9)", true},
      {0x01E, Action(KeyActionType::PlayMacro, 3), "A = macro()", true},
      {0x01E, Action(KeyActionType::Media, 7), "A = media(Mute)", true},
      {0x01E, Action(KeyActionType::Media, 40), "A = media()", true},
      {0x01E, Action(KeyActionType::Function, 2), "A = function(Lock Win)", true},
      {0x01E, Action(KeyActionType::Function, 11), "A = function(#Error)", true},  // no such function
      {0x01E, Action(KeyActionType::StopMacro), "A = ", true},
      {0x01E, Action(KeyActionType::LaunchProgram, 4), "A = ", true},
      {0x01E, Action(KeyActionType::TextBlock, 4), "A = ", true},
  };
  for (const Case& c : cases) {
    const KeyDescription d = DescribeKeyAction(c.key, c.action, macros, Lookup);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.assigned, c.assigned) << c.text;
  }
}

}  // namespace
}  // namespace tolvaren
