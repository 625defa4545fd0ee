// A HID report descriptor as a device hands it over (the whole input), then
// input reports unpacked by what it describes, as HidDevice::open and the
// listener do; the reports are the input's own bytes cut to report length.
#include <algorithm>

#include "device/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvaren;
  const auto parsed = ParseReportDescriptor({data, size});
  if (!parsed) return 0;
  for (const HidCollection& collection : parsed->collections) {
    std::vector<HidDataItem> items = MakeInputDataList(collection);
    const std::size_t length = std::max<std::size_t>(collection.inputReportLength, 1);
    for (std::size_t at = 0; at < size; at += length)
      (void)UnpackInputReport(collection, items, {data + at, std::min(length, size - at)});
  }
  return 0;
}
