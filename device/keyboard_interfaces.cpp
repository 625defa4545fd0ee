#include "device/keyboard_interfaces.h"

namespace tolvaren {

bool matchesInterface(const HidInterfaceInfo& info, const KeyboardInterface& which) {
  return info.vendorId == kKeyboardVendorId && info.productId == kKeyboardProductId &&
         info.usagePage == which.usagePage && info.usage == which.usage;
}

bool matchesInterface(const HidDevice& device, const KeyboardInterface& which) {
  return device.isOpen() && device.vendorId() == kKeyboardVendorId &&
         device.productId() == kKeyboardProductId && device.usagePage() == which.usagePage &&
         device.usage() == which.usage;
}

FindResult openKeyboardInterface(HidDevice& device, const KeyboardInterface& which) {
  if (!device.enumerate()) return FindResult::EnumerationFailed;
  FindResult outcome = FindResult::NotFound;
  while (const HidInterfaceInfo* info = device.nextPath()) {
    if (!matchesInterface(*info, which)) continue;
    const HidOpenError err = device.open(info->path, which.openForRead, which.openForWrite);
    if (err == HidOpenError::PermissionDenied) outcome = FindResult::PermissionDenied;
    if (err != HidOpenError::None) continue;
    if (matchesInterface(device, which)) {
      outcome = FindResult::Opened;
      break;
    }
    device.close();
  }
  device.freePaths();
  return outcome;
}

}  // namespace tolvaren
