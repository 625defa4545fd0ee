#pragma once
// What the lighting subcommands share: the --profile option and choosing the
// profile (the keyboard's active one when none is named).
#include <charconv>
#include <optional>
#include <span>
#include <string_view>

#include "config/lighting_controller.h"
#include "device/device_conversations.h"
#include "tools/tolvarenctl/ctl_command.h"

namespace tolvaren::ctl {

inline constexpr int kOptProfile = 1100;

inline std::span<const OptionSpec> profileOptions() {
  static const OptionSpec options[] = {
      {"profile", required_argument, kOptProfile,
       "      --profile N             onboard profile 1 to 3 (default: the active one)"}};
  return options;
}

// Takes --profile N (1..3) into profile; false for a bad value.
inline bool parseProfileOption(int id, const char* value, int& profile) {
  if (id != kOptProfile || !value) return false;
  const std::string_view text(value);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), profile);
  return error == std::errc() && end == text.data() + text.size() && profile >= 1 &&
         profile <= static_cast<int>(kProfileCount);
}

// Makes profile (1..3, or 0 for the keyboard's active one) the lighting
// profile; the exit code when the active profile cannot be read.
inline std::optional<int> selectProfile(CtlKeyboard& keyboard, LightingController& lighting, int profile) {
  if (profile == 0) {
    int active = 0;
    if (ReadActiveProfile(keyboard.commands(), active) != result::Success)
      return fail(kExitKeyboard, "the keyboard did not answer");
    profile = active + 1;
  }
  lighting.SetProfile(profile - 1);
  return std::nullopt;
}

}  // namespace tolvaren::ctl
