/*
 * Lists the texts the program looks up and sends each lookup to the reader for its section.
 */
#include "files/text_keys.h"

#include "files/language.h"

namespace tolvaren {

std::span<const TextKey> LookedUpTexts() {
#define TOLVAREN_LIST_TEXT_KEY(name, section, key, args) text::name,
  // Built from the macro list, and static so the returned span stays valid after the call.
  static constexpr TextKey kAll[] = {TOLVAREN_TEXT_KEYS(TOLVAREN_LIST_TEXT_KEY)};
#undef TOLVAREN_LIST_TEXT_KEY
  return kAll;
}

std::string GetText(const TextKey& key, int languageIndex) {
  switch (key.section) {
    case TextSection::Text: return GetLangText(key.key, languageIndex);
    case TextSection::Light: return GetLightText(key.key, languageIndex);
    case TextSection::Mode: return GetModeText(key.key, languageIndex);
  }
  return std::string(kMissingText);
}

}  // namespace tolvaren
