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
};

}  // namespace tolvaren
