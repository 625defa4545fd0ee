#include "config/send_configuration.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "config/config_image.h"
#include "config/key_map_page.h"
#include "config/workspace.h"
#include "device/device_conversations.h"
#include "files/text_keys.h"

namespace tolvaren {
namespace {

// The bytes a send puts on the keyboard, built from the snapshot while the
// locks are held, so that no lock is held during the exchanges.
struct Snapshot {
  std::uint64_t editSerial = 0;
  bool withNames = true;
  bool built = false;
  std::vector<std::uint8_t> area;
  std::array<KeyMapPage, kOnboardProfileCount> pages{};
};

// Nullopt when the macros do not fit even without names.
std::optional<Snapshot> TakeSnapshot(Workspace& workspace, std::size_t macroCapacity) {
  // Taken before the working image's lock and held until the return, while the working one is let
  // go after the inner block. Code that holds both at once must take them in this order, or the
  // two can deadlock.
  const LockedImage sent = workspace.Sent();
  Snapshot snapshot;
  {
    const LockedImage working = workspace.Working();
    *sent = *working;
    // Read under the same lock as the copy, so that the number belongs to the edits copied.
    snapshot.editSerial = workspace.EditSerial();
    // Points the working records at their texts in the packed text area.
    PackTexts(*working);
  }
  const MacroAreaSize sizes = MacroAreaSizes(sent->macros);
  const MacroAreaFit fit = FitMacroArea(sizes, macroCapacity);
  if (fit == MacroAreaFit::DoesNotFit) return std::nullopt;
  snapshot.withNames = fit == MacroAreaFit::WithNames;
  snapshot.area.resize(snapshot.withNames ? sizes.full : sizes.bare);
  // The size was fitted above, so this fails only for a list of more than 100 macros.
  snapshot.built = BuildMacroArea(sent->macros, snapshot.area, snapshot.withNames);
  const KeyMapPage matrix = CurrentDefaultMatrix();
  for (int p = 0; p < kOnboardProfileCount; ++p)
    snapshot.pages[static_cast<std::size_t>(p)] = EncodeKeyMapPage(sent->keys, sent->macros, p, matrix);
  return snapshot;
}

// Rounds up: one byte more than a full payload takes two pieces, and 0 bytes take none.
std::size_t PiecesOf(std::size_t bytes) { return (bytes + kPayloadSize - 1) / kPayloadSize; }

SendResult Send(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity, MessagePort& messages,
         bool allProfiles, SentConfiguration& record) {
  std::optional<Snapshot> snapshot = TakeSnapshot(workspace, macroCapacity);
  if (!snapshot) {
    messages.ShowText(text::kMacrosDoNotFit.key);
    return SendResult::MacrosDoNotFit;
  }
  record.editSerial = snapshot->editSerial;
  if (!snapshot->built) return SendResult::MacroAreaNotBuilt;

  const std::size_t pageCount = allProfiles ? static_cast<std::size_t>(kOnboardProfileCount) : 1;
  commands.PlanExchanges((allProfiles ? 0 : 1) + 2 + PiecesOf(snapshot->area.size()) +
                         pageCount * PiecesOf(kKeyMapPageSize));
  std::vector<unsigned> profiles;
  if (allProfiles) {
    profiles = {0, 1, 2};
  } else {
    int active = -1;
    if (ReadActiveProfile(commands, active) != result::Success || active < 0 ||
        active >= kOnboardProfileCount) {
      return SendResult::NoActiveProfile;
    }
    profiles = {static_cast<unsigned>(active)};
  }
  record.macroArea = std::move(snapshot->area);
  std::vector<PageToWrite> writes;
  for (const unsigned p : profiles) record.pages.push_back({p, snapshot->pages[p]});
  for (const SentConfiguration::Page& page : record.pages) writes.push_back({page.profile, &page.bytes});

  const DeviceResult r = SendConfiguration(commands, record.macroArea, writes);
  if (!snapshot->withNames) messages.ShowText(text::kMacroNamesLeftOut.key);
  return r == result::Success ? SendResult::Sent : SendResult::KeyboardFailed;
}

}  // namespace

// Success means that the reads worked; whether the bytes match is told by kept alone, which stays
// false on an early return.
DeviceResult ReadBackSentConfiguration(DeviceCommands& commands, const SentConfiguration& sent, bool& kept) {
  kept = false;
  commands.PlanExchanges(sent.pages.size() * PiecesOf(kKeyMapPageSize) + PiecesOf(sent.macroArea.size()));
  bool same = true;
  for (const SentConfiguration::Page& page : sent.pages) {
    KeyMapPage held{};
    if (const DeviceResult r = commands.ReadKeyMap(held, page.profile); r != result::Success) return r;
    same = same && held == page.bytes;
  }
  std::vector<std::uint8_t> area(sent.macroArea.size());
  if (const DeviceResult r = commands.ReadMacroArea(area.data(), area.size()); r != result::Success) return r;
  kept = same && area == sent.macroArea;
  return result::Success;
}

CheckedSend SendAndCheck(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                         MessagePort& messages, bool allProfiles, bool readBack) {
  CheckedSend outcome;
  SentConfiguration sent;
  outcome.sent = SendConfiguration(workspace, commands, macroCapacity, messages, allProfiles, &sent);
  outcome.editSerial = sent.editSerial;
  if (outcome.sent != SendResult::Sent || !readBack) return outcome;
  try {
    outcome.checked = ReadBackSentConfiguration(commands, sent, outcome.kept) == result::Success;
  } catch (const std::bad_alloc&) {
    outcome.checked = false;
  }
  if (!outcome.checked) outcome.kept = false;
  return outcome;
}

SendResult SendConfiguration(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                      MessagePort& messages, bool allProfiles, SentConfiguration* sent) {
  SentConfiguration ignored;
  SentConfiguration& record = sent ? *sent : ignored;
  record = {};
  try {
    return Send(workspace, commands, macroCapacity, messages, allProfiles, record);
  } catch (const std::bad_alloc&) {
    return SendResult::OutOfMemory;
  }
}

}  // namespace tolvaren
