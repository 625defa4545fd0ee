/*
 * Picks the keyboard's interface by vendor id, product id and usage, first from the enumerated
 * listing and then again from the opened device, so a path that opens but reports another identity
 * is closed and the search goes on.
 */
#include "device/keyboard_interfaces.h"

namespace tolvaren {

bool MatchesInterface(const HidInterfaceInfo& info, const KeyboardInterface& which) {
  return info.vendorId == kKeyboardVendorId && info.productId == kKeyboardProductId &&
         info.usagePage == which.usagePage && info.usage == which.usage;
}

bool MatchesInterface(const HidDevice& device, const KeyboardInterface& which) {
  return device.IsOpen() && device.VendorId() == kKeyboardVendorId &&
         device.ProductId() == kKeyboardProductId && device.UsagePage() == which.usagePage &&
         device.Usage() == which.usage;
}

FindResult OpenKeyboardInterface(HidDevice& device, const KeyboardInterface& which) {
  if (!device.Enumerate()) return FindResult::EnumerationFailed;
  FindResult outcome = FindResult::NotFound;
  while (const HidInterfaceInfo* info = device.NextPath()) {
    if (!MatchesInterface(*info, which)) continue;
    const HidOpenError err = device.Open(info->path, which.openForRead, which.openForWrite);
    // A refusal is remembered without ending the search: a later matching path that opens replaces
    // it with Opened, while other open errors leave the outcome as it was.
    if (err == HidOpenError::PermissionDenied) outcome = FindResult::PermissionDenied;
    if (err != HidOpenError::None) continue;
    if (MatchesInterface(device, which)) {
      outcome = FindResult::Opened;
      break;
    }
    device.Close();
  }
  device.FreePaths();
  return outcome;
}

}  // namespace tolvaren
