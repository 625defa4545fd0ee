/*
 * Formats texts without handing them to printf. ParseConversion reads one conversion starting at a
 * '%', and both public functions walk the format with it, so they agree on where each conversion
 * ends and what it asks for. FormatText passes supported conversions with their argument to
 * Render, which picks the text or number form by the conversion and the type the argument holds.
 */
#include "files/text_format.h"

#include <optional>

#include "files/utf.h"

namespace tolvaren {
namespace {

// One "%..." conversion of a format.
struct Conversion {
  std::size_t length = 0;  // characters from '%' to the conversion letter, inclusive
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  std::size_t width = 0;
  std::optional<std::size_t> precision;
  char letter = 0;  // '%', 's', or one of the integer conversions
  char kind = 0;    // '%', 's', 'd', or '?' when not supported
};

constexpr std::string_view kIntegerLetters = "diuxXo";
constexpr std::size_t kMaxDigits = 3;  // widths and precisions up to 999

// Reads flags, width, precision, length modifiers and letter in that order. The caller must pass
// the position of a '%'.
Conversion ParseConversion(std::string_view format, std::size_t percent) {
  Conversion c;
  std::size_t i = percent + 1;
  // Gives '\0' past the end, so every loop below stops there without a bounds check of its own.
  const auto at = [&](std::size_t k) { return k < format.size() ? format[k] : '\0'; };
  for (;; ++i) {
    const char flag = at(i);
    if (flag == '-') c.left = true;
    else if (flag == '+') c.plus = true;
    else if (flag == ' ') c.space = true;
    else if (flag == '#') c.alternate = true;
    else if (flag == '0') c.zero = true;
    else break;
  }
  bool valid = true;
  const auto number = [&] {
    std::size_t value = 0, count = 0;
    for (; at(i) >= '0' && at(i) <= '9'; ++i, ++count) value = value * 10 + static_cast<std::size_t>(at(i) - '0');
    // All digits are still consumed, so that an overlong conversion is copied whole.
    if (count > kMaxDigits) valid = false;
    return value;
  };
  c.width = number();
  if (at(i) == '.') {
    ++i;
    // A '.' without digits means precision 0.
    c.precision = number();
  }
  while (at(i) == 'h' || at(i) == 'l' || at(i) == 'L' || at(i) == 'z') ++i;
  c.letter = at(i);
  // At the end of the format there is no letter to count: "50%" gives length 1, and the caller
  // does not step past the end.
  c.length = c.letter == '\0' ? i - percent : i - percent + 1;
  if (!valid || c.letter == '\0') {
    c.kind = '?';
  } else if (c.letter == '%') {
    // Only a bare "%%" is a percent sign; "%5%" is not supported.
    c.kind = c.length == 2 ? '%' : '?';
  } else if (c.letter == 's') {
    c.kind = 's';
  } else if (kIntegerLetters.find(c.letter) != std::string_view::npos) {
    c.kind = 'd';
  } else {
    c.kind = '?';
  }
  return c;
}

std::string Digits(unsigned long long value, unsigned base, bool upper) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string digits;
  // Runs at least once, so that 0 gives "0".
  do {
    digits.insert(digits.begin(), symbols[value % base]);
    value /= base;
  } while (value != 0);
  return digits;
}

std::string RenderNumber(const Conversion& c, std::int64_t number) {
  const bool isSigned = c.letter == 'd' || c.letter == 'i';
  const unsigned base = c.letter == 'o' ? 8 : (c.letter == 'x' || c.letter == 'X') ? 16 : 10;
  const bool negative = isSigned && number < 0;
  // Subtracting in unsigned arithmetic also works for the smallest int64, whose negation would
  // overflow. With an unsigned letter a negative number shows its 64-bit pattern.
  const auto magnitude = negative ? 0ULL - static_cast<unsigned long long>(number)
                                  : static_cast<unsigned long long>(number);
  std::string digits = Digits(magnitude, base, c.letter == 'X');
  if (c.precision && digits.size() < *c.precision) digits.insert(0, *c.precision - digits.size(), '0');
  // As in printf, zero with precision 0 has no digits.
  if (c.precision && *c.precision == 0 && magnitude == 0) digits.clear();
  std::string prefix;
  if (negative) prefix = "-";
  else if (isSigned && c.plus) prefix = "+";
  else if (isSigned && c.space) prefix = " ";
  if (c.alternate && magnitude != 0 && base == 16) prefix += c.letter == 'X' ? "0X" : "0x";
  // Octal marks itself with a leading zero, unless precision already put one there: 8 becomes
  // "010".
  if (c.alternate && base == 8 && (digits.empty() || digits.front() != '0')) digits.insert(0, "0");
  const std::size_t used = prefix.size() + digits.size();
  if (used >= c.width) return prefix + digits;
  const std::size_t pad = c.width - used;
  if (c.left) return prefix + digits + std::string(pad, ' ');
  // Zeros go between sign and digits: -42 at width 5 uses three places, so two zeros give "-0042".
  // A precision turns this off, and left alignment has already returned.
  if (c.zero && !c.precision) return prefix + std::string(pad, '0') + digits;
  return std::string(pad, ' ') + prefix + digits;
}

std::string RenderText(const Conversion& c, const std::string& text) {
  // Cuts and pads by characters, so a multi-byte character is not split.
  const std::string shown = c.precision ? CutToChars(text, *c.precision) : text;
  const std::size_t chars = CountChars(shown);
  if (chars >= c.width) return shown;
  const std::string pad(c.width - chars, ' ');
  return c.left ? shown + pad : pad + shown;
}

std::string Render(const Conversion& c, const TextArg& arg) {
  if (std::holds_alternative<std::string>(arg.Value())) {
    const std::string& text = std::get<std::string>(arg.Value());
    // A number conversion given a text shows the text.
    return c.kind == 's' ? RenderText(c, text) : text;
  }
  const std::int64_t number = std::get<std::int64_t>(arg.Value());
  return c.kind == 's' ? RenderText(c, std::to_string(number)) : RenderNumber(c, number);
}

}  // namespace

// Conversions take arguments from left to right; surplus arguments are ignored.
std::string FormatText(std::string_view format, std::initializer_list<TextArg> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    const Conversion c = ParseConversion(format, i);
    if (c.kind == '%') {
      out += '%';
    } else if (c.kind == '?' || next == args.end()) {
      out += format.substr(i, c.length);
    } else {
      out += Render(c, *next++);
    }
    i += c.length;
  }
  return out;
}

std::string FormatArgumentKinds(std::string_view format) {
  std::string kinds;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    const Conversion c = ParseConversion(format, i);
    // '?' is kept, so a caller comparing kinds notices an unsupported conversion.
    if (c.kind != '%') kinds += c.kind;
    i += c.length;
  }
  return kinds;
}

}  // namespace tolvaren
