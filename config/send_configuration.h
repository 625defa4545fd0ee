#pragma once
// Apply: sends the working configuration's key maps and macros to the keyboard.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/device_commands.h"
#include "files/message_port.h"

namespace tolvaren {

class Workspace;

// What a send put on the keyboard: the macro area and each key-map page with
// its profile, and the edit serial of the snapshot it was built from.
struct SentConfiguration {
  struct Page {
    unsigned profile = 0;
    KeyMapPage bytes{};
  };
  std::uint64_t editSerial = 0;
  std::vector<std::uint8_t> macroArea;
  std::vector<Page> pages;
};

// Copies the working configuration into the sent one (under SentLock, then
// WorkingLock, released again before any exchange), builds the macro area
// against the keyboard's macro capacity (in bytes, as read at connection)
// and encodes the key-map page of the active profile, or of profiles 0..2
// with allProfiles, from the current default matrix; then BeginTransfer,
// WriteMacroArea, WriteKeyMap for each page, EndTransfer. The user may edit
// the working configuration while the pieces go out.
//
// Sent when every step succeeded. Nothing is sent when the macros do not fit
// even without names ("EXTRA_MACRO_TOO_LONG" is shown) or when the active
// profile cannot be read; when only the names do not fit, the macros go
// without them and "EXTRA_PROFILE_SPACE_TIGHT" is shown after the transfer.
// `sent`, when given, receives what was sent (left without pages when nothing
// was).
enum class SendResult {
  Sent,
  MacrosDoNotFit,     // nothing sent
  MacroAreaNotBuilt,  // a macro could not be encoded; nothing sent
  NoActiveProfile,    // it could not be read; nothing else was sent
  KeyboardFailed,     // an exchange of the transfer failed
  OutOfMemory,
};
SendResult SendConfiguration(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                      MessagePort& messages, bool allProfiles, SentConfiguration* sent = nullptr);

// The read-back check after a send: reads the key-map pages it wrote and the
// macro area up to the length it wrote, and compares them with what was
// sent. Success with `kept` telling whether they matched; another result
// when the keyboard could not be read (kept is then false).
DeviceResult ReadBackSentConfiguration(DeviceCommands& commands, const SentConfiguration& sent, bool& kept);

// What a send with its check ended with.
struct CheckedSend {
  SendResult sent = SendResult::KeyboardFailed;  // SendConfiguration's result
  bool checked = false;     // the read-back ran to its end
  bool kept = true;         // it matched (true when not checked)
  std::uint64_t editSerial = 0;
  // Sent, and kept as far as was checked: the configuration counts as sent.
  bool Succeeded() const { return sent == SendResult::Sent && kept; }
};
// SendConfiguration, then (with readBack and a successful send) the read-back
// check. A keyboard that could not be read back counts as not having kept it.
CheckedSend SendAndCheck(Workspace& workspace, DeviceCommands& commands, std::size_t macroCapacity,
                         MessagePort& messages, bool allProfiles, bool readBack);

}  // namespace tolvaren
