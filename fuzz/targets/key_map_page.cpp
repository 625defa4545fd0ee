// A key-map page read from the keyboard, decoded against a default matrix
// that also comes from the keyboard.
#include <algorithm>
#include <memory>

#include "config/config_image.h"
#include "config/key_map_page.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvaren;
  fuzz::FuzzInput input(data, size);
  KeyMapPage page{}, matrix = BuiltInDefaultMatrix();
  const auto pageBytes = input.take(page.size());
  std::copy(pageBytes.begin(), pageBytes.end(), page.begin());
  const auto matrixBytes = input.take(matrix.size());
  std::copy(matrixBytes.begin(), matrixBytes.end(), matrix.begin());
  auto image = std::make_unique<ConfigImage>();
  DecodeKeyMapPage(page, matrix, image->Page(0));
  return 0;
}
