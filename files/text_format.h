// printf-style formatting of texts that come from the language file.
//
// A language file is outside input, so its texts are never handed to printf as
// formats. FormatText understands the conversions the texts use (%s, %d, %i, %u,
// %x, %X, %o with flags, width and precision, and %%) and fills them in from the
// typed arguments; anything else, and any conversion left without an argument,
// is copied as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace tolvaren {

class TextArg {
 public:
  TextArg(std::int64_t number) : value_(number) {}  // NOLINT: implicit on purpose
  TextArg(int number) : value_(static_cast<std::int64_t>(number)) {}
  TextArg(unsigned number) : value_(static_cast<std::int64_t>(number)) {}
  TextArg(std::string_view text) : value_(std::string(text)) {}
  TextArg(const char* text) : value_(std::string(text)) {}
  TextArg(const std::string& text) : value_(text) {}

  const std::variant<std::int64_t, std::string>& Value() const { return value_; }

 private:
  std::variant<std::int64_t, std::string> value_;
};

std::string FormatText(std::string_view format, std::initializer_list<TextArg> args);

// The arguments a format asks for, in order: 's' for a text, 'd' for a number,
// '?' for a conversion FormatText does not fill in. "%%" asks for nothing.
std::string FormatArgumentKinds(std::string_view format);

}  // namespace tolvaren
