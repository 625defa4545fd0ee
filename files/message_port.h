#pragma once
// How core code tells the user something: the GUI shows the language text
// stored under the key in a message box on top of everything (OK only);
// tests record the keys.
#include <string_view>

namespace tolvaren {

class MessagePort {
 public:
  virtual ~MessagePort() = default;
  // textKey is a key of the language file's [TEXT] section.
  virtual void ShowText(std::string_view textKey) = 0;
  // The same for a text that is a format with one "%s": argument fills it in
  // (FormatText). Shows the bare text where a port does not fill formats in.
  virtual void ShowFormattedText(std::string_view textKey, std::string_view argument) {
    static_cast<void>(argument);
    ShowText(textKey);
  }
};

}  // namespace tolvaren
