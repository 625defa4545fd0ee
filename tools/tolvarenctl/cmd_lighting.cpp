// tolvarenctl lighting: show or change one onboard profile's lighting record.
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>
#include <variant>

#include "config/lighting_controller.h"
#include "config/lighting_modes.h"
#include "files/language.h"
#include "tools/tolvarenctl/ctl_json.h"
#include "tools/tolvarenctl/ctl_lighting.h"
#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {

namespace {

// Shows or changes the lighting record of one onboard profile. Each FIELD VALUE pair is parsed
// into a Change, which holds a deferred call and the field the mode must have, before a keyboard
// is opened. The record is then read and the mode table built; without pairs the record is
// printed. With pairs, all are checked against the mode in force at their turn, and only then are
// the calls made in the order given, so a refused pair stops the command before the first write.
constexpr const char* kFourColours[] = {"red", "yellow", "green", "blue"};

const char* kUsage =
    "Usage: tolvarenctl lighting [OPTION]... [FIELD VALUE]...\n"
    "Without FIELD VALUE pairs, print the lighting of an onboard profile; with them,\n"
    "write those fields to the keyboard, in the order given:\n"
    "  mode M                      a lighting mode the keyboard offers (see 'info')\n"
    "  brightness B                0 to 4\n"
    "  speed S                     0 to 4 as the keyboard keeps it (the panel's\n"
    "                              slider shows 4 - S)\n"
    "  direction forward|back      the mode's first or second direction\n"
    "  color RRGGBB                one colour in hexadecimal; turns multicolor off\n"
    "  multicolor on|off\n"
    "  four-color red|yellow|green|blue\n"
    "  report-rate R               0 to 3 (the four report-rate buttons)\n"
    "Each field but mode and report-rate must be one the mode in force has (the\n"
    "profile's mode, or the last mode pair before it): a field the mode lacks is\n"
    "refused, and then nothing is written (a mode number this program does not\n"
    "know, such as a blank record's 0, takes every field).";

// Accepts a number only when it fills the whole text and lies from low to high, both included.
// "4x", an empty text and a number too large for an int all give nothing.
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// Takes six hexadecimal digits after an optional '#'. "FF8000" is read as one number, and the
// shifts with the cuts to a byte give red FF, green 80 and blue 00. The length test refuses short
// forms such as "FFF", which would parse as a number.
std::optional<Rgb> ParseHexColour(std::string_view text) {
  if (text.starts_with('#')) text.remove_prefix(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.size() != 6 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
}

std::string HexColour(Rgb c) {
  // Six digits and the closing null need seven bytes.
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

// A stored value that is neither direction is shown as its number, so an unusual record stays
// visible.
std::string DirectionName(std::uint8_t direction) {
  if (direction == kDirectionFirst) return "forward";
  if (direction == kDirectionSecond) return "back";
  return std::to_string(direction);
}

// Prints the controller's state as it stands, so the record has to be read first. Speed is the
// keyboard's own value, not the slider's. A four-colour value beyond the table is shown as red,
// which keeps the index inside the array.
void PrintLighting(const LightingState& s, int languageIndex) {
  std::cout << "Profile: " << s.profile + 1 << '\n'
            << "Mode: " << s.mode << " (" << GetModeText(s.mode, languageIndex) << ")\n"
            << "Brightness: " << s.brightness << '\n'
            << "Speed: " << s.speed << '\n'
            << "Direction: " << DirectionName(s.direction) << '\n'
            << "Multicolor: " << (s.multicolour ? "on" : "off") << '\n'
            << "Color: " << HexColour(s.colour) << '\n'
            << "Four-color: " << (s.fourColour <= kMaxFourColour ? kFourColours[s.fourColour] : "red") << '\n'
            << "Report rate: " << s.reportRate << '\n';
}

// Gives the same values as PrintLighting under fixed names; a field added to one belongs in the
// other too.
void PrintLightingJson(const LightingState& s, int languageIndex) {
  printJson({{"profile", s.profile + 1},
             {"mode", s.mode},
             {"mode_name", GetModeText(s.mode, languageIndex)},
             {"brightness", s.brightness},
             {"speed", s.speed},
             {"direction", DirectionName(s.direction)},
             {"multicolor", s.multicolour != 0},
             {"color", HexColour(s.colour)},
             {"four_color", s.fourColour <= kMaxFourColour ? kFourColours[s.fourColour] : "red"},
             {"report_rate", s.reportRate}});
}

// A change runs on the session's lighting controller, or on the session
// itself for the report rate, which the report-rate buttons set the same way.
using Action = std::function<LightingWrite(LightingController&, KeyboardSession&)>;

// One FIELD VALUE pair, checked before anything is sent.
struct Change {
  std::string field;
  // Captures its value by copy, because it is called long after ParseChange has returned.
  Action apply;
  int mode = 0;  // for "mode": the mode number
  // Left empty by mode and report-rate, which are therefore not tested against the mode in force.
  std::optional<LightingField> needs;  // what the mode in force must have
};

// The change of a pair, or the reason it is refused.
std::variant<Change, std::string> ParseChange(const std::string& field, const std::string& value) {
  const std::string bad = "bad value '" + value + "' for " + field + " (see --help)";
  Change c{field, {}, 0, std::nullopt};
  if (field == "mode") {
    // 0 is refused here although a blank record can hold it. Whether the keyboard offers the
    // number is tested later, once its modes are known.
    const auto mode = ParseNumber(value, 1, 255);
    if (!mode) return bad;
    c.mode = *mode;
    // The position is looked up when the change runs, not here, since no controller exists yet
    // while the words are parsed.
    c.apply = [m = *mode](LightingController& l, KeyboardSession&) { return l.SelectMode(l.Modes().PositionOf(m)); };
  } else if (field == "brightness") {
    c.needs = LightingField::Brightness;
    const auto level = ParseNumber(value, 0, kMaxLevel);
    if (!level) return bad;
    c.apply = [b = *level](LightingController& l, KeyboardSession&) { return l.SetBrightness(b); };
  } else if (field == "speed") {
    c.needs = LightingField::Speed;
    const auto speed = ParseNumber(value, 0, kMaxLevel);
    if (!speed) return bad;
    // The slider runs against the stored value: with levels 0 to 4, speed 1 is slider position 3.
    c.apply = [s = *speed](LightingController& l, KeyboardSession&) { return l.SetSpeedSliderPosition(kMaxLevel - s); };
  } else if (field == "direction") {
    c.needs = LightingField::Direction;
    if (value != "forward" && value != "back") return bad;
    c.apply = [first = value == "forward"](LightingController& l, KeyboardSession&) { return l.SetDirection(first); };
  } else if (field == "color") {
    c.needs = LightingField::Colour;
    const auto colour = ParseHexColour(value);
    if (!colour) return bad;
    c.apply = [rgb = *colour](LightingController& l, KeyboardSession&) { return l.SetColour(rgb); };
  } else if (field == "multicolor") {
    c.needs = LightingField::Multicolour;
    if (value != "on" && value != "off") return bad;
    c.apply = [on = value == "on"](LightingController& l, KeyboardSession&) { return l.SetMulticolour(on); };
  } else if (field == "four-color") {
    c.needs = LightingField::FourColour;
    // The name's place in the table is the value sent. The bound is tested before the table is
    // read, and a word that matches nothing leaves the choice one past the last.
    int choice = 0;
    while (choice <= kMaxFourColour && value != kFourColours[choice]) ++choice;
    if (choice > kMaxFourColour) return bad;
    c.apply = [choice](LightingController& l, KeyboardSession&) { return l.SetFourColour(choice); };
  } else if (field == "report-rate") {
    const auto rate = ParseNumber(value, 0, kMaxReportRate);
    if (!rate) return bad;
    c.apply = [r = *rate](LightingController& l, KeyboardSession& session) {
      // The session sets the report rate itself, so it is first told which profile the controller
      // is working on.
      session.SetLightingProfile(l.State().profile);
      // The session's outcome is turned into a lighting result so that the write loop can treat
      // this change like the others; every outcome but Done counts as no reply.
      return session.SetReportRate(r) == SessionOutcome::Done ? result::Success : result::NoReply;
    };
  } else {
    return "unknown field '" + field + "' (see --help)";
  }
  return c;
}

}  // namespace

int runLighting(std::span<char*> args, CommonOptions& common) {
  int profile = 0;
  bool json = false;
  const OptionSpec options[] = {profileOptions()[0], kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common, kUsage, options, [&](int id, const char* value) {
    if (id == kOptJson) return json = true;
    return parseProfileOption(id, value, profile);
  });
  if (parsed.exitNow) return *parsed.exitNow;
  // Pairs are taken two words at a time, so an odd count would leave the last field without a
  // value to read.
  if (parsed.positional.size() % 2 != 0) return fail(kExitUsage, "each field needs a value (see --help)");
  std::vector<Change> changes;
  for (std::size_t i = 0; i < parsed.positional.size(); i += 2) {
    auto change = ParseChange(parsed.positional[i], parsed.positional[i + 1]);
    if (const auto* reason = std::get_if<std::string>(&change)) return fail(kExitUsage, *reason);
    changes.push_back(std::get<Change>(std::move(change)));
  }

  CtlKeyboard keyboard;
  if (const auto code = keyboard.open(common)) return *code;
  NoLightingView view;
  // The qualifier is needed: the new variable already hides the function of the same name within
  // its own initializer.
  const int languageIndex = ctl::languageIndex();
  LightingController& lighting = keyboard.session().Lighting(view, languageIndex);
  if (const auto code = selectProfile(keyboard, lighting, profile)) return *code;

  // Both tests must pass, the reload and the presence of this profile's record, or later steps
  // would print or check values that did not come from the keyboard.
  if (lighting.ReloadLighting() != LightingReload::Read || !lighting.RecordRead(lighting.State().profile))
    return fail(kExitKeyboard, "the keyboard did not answer");
  // Done before the checks and the mode change below, which find modes through Modes().
  lighting.BuildModeTable();

  if (changes.empty()) {
    if (json) PrintLightingJson(lighting.State(), languageIndex);
    else PrintLighting(lighting.State(), languageIndex);
    return kExitOk;
  }
  // Every pair is checked against the mode in force at its turn before the
  // first one is written. What a mode the program does not know has (a blank
  // record's mode 0) is left to the keyboard.
  int mode = lighting.State().mode;
  // This pass only moves the local mode along and leaves the controller alone. With "mode 5 speed
  // 2" the speed is checked against mode 5, with "speed 2 mode 5" against the profile's present
  // mode.
  for (const Change& c : changes) {
    if (c.field == "mode") {
      if (lighting.Modes().PositionOf(c.mode) < 0)
        return fail(kExitUsage, "the keyboard does not offer mode " + std::to_string(c.mode));
      // Being offered is not enough: a mode whose selection writes nothing is refused too, so the
      // command does not accept a mode pair that would send nothing.
      if (WriteOnSelect(c.mode) == ModeWrite::Nothing)
        return fail(kExitUsage, "mode " + std::to_string(c.mode) + " cannot be selected");
      mode = c.mode;
    } else if (c.needs && IsKnownLightingMode(mode) && !ModeHasField(TraitsOfMode(mode), *c.needs)) {
      return fail(kExitUsage, "lighting mode " + std::to_string(mode) + " (" + GetModeText(mode, languageIndex) +
                                  ") has no " + c.field);
    }
  }
  // Stops at the first change the keyboard refuses. Changes before it have already been written,
  // and nothing here takes them back.
  for (const Change& c : changes)
    if (c.apply(lighting, keyboard.session()) != result::Success)
      return fail(kExitKeyboard, "the keyboard refused the " + c.field + " change");
  return kExitOk;
}

}  // namespace tolvaren::ctl
