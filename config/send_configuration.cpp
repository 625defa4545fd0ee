#include "config/send_configuration.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "config/config_image.h"
#include "config/key_map_page.h"
#include "device/device_conversations.h"
#include "files/text_keys.h"

namespace tolvaren {
namespace {

int Send(DeviceCommands& commands, std::size_t macroCapacity, MessagePort& messages, bool allProfiles) {
  ConfigImage& sent = SentImage();
  {
    const std::lock_guard working(WorkingLock());
    sent = WorkingImage();
    // Points the working records at their texts in the packed text area.
    PackTexts(WorkingImage());
  }

  const MacroAreaSize sizes = MacroAreaSizes(sent.macros);
  const std::size_t room = std::min(macroCapacity, kMaxMacroAreaSize);
  if (room < sizes.bare) {
    messages.ShowText(text::kMacrosDoNotFit.key);
    return 0;
  }
  const bool withNames = room >= sizes.full;
  std::vector<std::uint8_t> area(withNames ? sizes.full : sizes.bare);
  if (!BuildMacroArea(sent.macros, area, withNames)) return 0;

  std::vector<unsigned> profiles;
  if (allProfiles) {
    profiles = {0, 1, 2};
  } else {
    int active = -1;
    if (readActiveProfile(commands, active) != result::Success || active < 0 ||
        active >= kOnboardProfileCount) {
      return 0;
    }
    profiles = {static_cast<unsigned>(active)};
  }
  const KeyMapPage matrix = CurrentDefaultMatrix();
  std::vector<KeyMapPage> pages;
  std::vector<PageToWrite> writes;
  pages.reserve(profiles.size());
  for (const unsigned p : profiles) {
    pages.push_back(EncodeKeyMapPage(sent.keys, sent.macros, static_cast<int>(p), matrix));
    writes.push_back({p, &pages.back()});
  }

  const DeviceResult r = sendConfiguration(commands, area, writes);
  if (!withNames) messages.ShowText(text::kMacroNamesLeftOut.key);
  return r == result::Success ? 1 : 0;
}

}  // namespace

int SendConfiguration(DeviceCommands& commands, std::size_t macroCapacity, MessagePort& messages,
                      bool allProfiles) {
  const std::lock_guard lock(SentLock());
  try {
    return Send(commands, macroCapacity, messages, allProfiles);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace tolvaren
