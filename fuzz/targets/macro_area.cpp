// The keyboard's macro area, as read back from it.
#include "config/macro.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tolvaren::ParseMacroArea({data, size}, u"Macro ");
  return 0;
}
