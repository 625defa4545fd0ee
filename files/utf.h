// Conversions between UTF-8 (the program's text form) and UTF-16 (the form of
// texts in Windows-made files). Malformed input becomes U+FFFD, never an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaren {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The number of characters of UTF-8 text.
std::size_t CountChars(std::string_view text);
// Cuts UTF-8 text to at most maxChars characters without splitting one.
std::string CutToChars(std::string_view text, std::size_t maxChars);

}  // namespace tolvaren
