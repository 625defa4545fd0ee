// A user lighting file as found in the user data folder.
#include <string_view>

#include "config/user_lighting_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvaren;
  UserLightingFile file("unused.ini");
  file.Parse({reinterpret_cast<const char*>(data), size});
  (void)file.PresentMode();
  for (int mode = 0; mode < 10; ++mode) {
    (void)file.ModeName(mode);
    (void)file.Settings(mode);
    for (int position = 0; position < 130; position += 7) (void)file.Key(mode, position);
  }
  return 0;
}
