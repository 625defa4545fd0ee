#pragma once
// Identity of the keyboard's two HID interfaces, and finding one of them
// among the interfaces present.

#include <cstdint>

#include "device/hid_device.h"

namespace tolvaren {

inline constexpr std::uint16_t kKeyboardVendorId = 0x0C45;
inline constexpr std::uint16_t kKeyboardProductId = 0x5004;

struct KeyboardInterface {
  std::uint16_t usagePage;
  std::uint16_t usage;
  bool openForRead;
  bool openForWrite;
};

// Command interface: 64-byte reports with report id 4, read and write.
inline constexpr KeyboardInterface kCommandInterface{0xFF1C, 0x0092, true, true};
// Consumer-control interface: the keyboard's own event reports, read only.
inline constexpr KeyboardInterface kConsumerInterface{0x000C, 0x0001, true, false};

enum class FindResult {
  Opened,
  NotFound,
  PermissionDenied,  // the interface is there but may not be opened
  EnumerationFailed,
};

bool MatchesInterface(const HidInterfaceInfo& info, const KeyboardInterface& which);
bool MatchesInterface(const HidDevice& device, const KeyboardInterface& which);

// Enumerates, and opens into `device` the first path whose identity matches
// (by its listing, then by the opened device itself). Paths that open but do
// not match are closed. The path list is freed again.
FindResult OpenKeyboardInterface(HidDevice& device, const KeyboardInterface& which);

}  // namespace tolvaren
