// Conversions between UTF-8 (the program's text form) and UTF-16 (the form of
// texts in Windows-made files). Malformed input becomes U+FFFD, never an error.
#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace tolvaren
