// INI files in every encoding: lookups, and a file written back unchanged is
// the file that was read.
#include <cstdlib>
#include <string_view>

#include "files/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvaren;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IniDocument document;
  document.Parse(bytes);
  for (const char* key : {"MAIN_CAPTION", "K", "Language", ""}) (void)document.Find("TEXT", key);
  const std::string written = document.Serialize();
  // UTF-16 files are decoded and encoded again (an odd last byte or a lone
  // surrogate does not survive); UTF-8 files are kept as bytes.
  const bool utf8 = document.FileEncoding() == IniDocument::Encoding::Utf8 ||
                    document.FileEncoding() == IniDocument::Encoding::Utf8Bom;
  if (utf8 && written != bytes) std::abort();
  IniDocument again;
  again.Parse(written);
  if (again.Serialize() != written) std::abort();
  if (document.Set("S", "K", " v ") && !document.Find("S", "K")) std::abort();
  return 0;
}
