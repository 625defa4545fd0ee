// Profile files: the header check, the load, and a save of what was loaded
// read back the same.
#include <cstdlib>
#include <memory>

#include "profiles/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvaren;
  const std::span<const std::uint8_t> bytes(data, size);
  if (bytes.size() >= kProfileHeaderSize) {
    const ProfileHeader header = DecodeProfileHeader(bytes.first<kProfileHeaderSize>());
    (void)ProfileHeaderFault(header);
  }
  auto image = std::make_unique<ConfigImage>();
  if (ParseProfile(bytes, *image) != ProfileLoad::Ok) return 0;
  const std::vector<std::uint8_t> saved = SerializeProfile(*image);
  auto again = std::make_unique<ConfigImage>();
  if (ParseProfile(saved, *again) != ProfileLoad::Ok) std::abort();
  // Every text survives a save, and a save of the reloaded image is the same file.
  if (again->texts != image->texts || SerializeProfile(*again) != saved) std::abort();
  return 0;
}
