#pragma once
// Apply: sends the WorkingImage's key maps and macros to the keyboard.
#include <cstddef>

#include "config/message_port.h"

namespace tolvaren {

class DeviceCommands;

// Copies the WorkingImage into the SentImage (under SentLock, then
// WorkingLock), builds the macro area against the keyboard's macro capacity
// (in bytes, as read at connection) and encodes the key-map page of the
// active profile, or of profiles 0..2 with allProfiles, from the current
// default matrix; then BeginTransfer, WriteMacroArea, WriteKeyMap for each
// page, EndTransfer.
//
// Returns 1 when every step succeeded, else 0. Nothing is sent when the
// macros do not fit even without names ("EXTRA_MACRO_TOO_LONG" is shown) or
// when the active profile cannot be read; when only the names do not fit,
// the macros go without them and "EXTRA_PROFILE_SPACE_TIGHT" is shown after
// the transfer.
int SendConfiguration(DeviceCommands& commands, std::size_t macroCapacity, MessagePort& messages,
                      bool allProfiles);

}  // namespace tolvaren
