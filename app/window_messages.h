// The message boxes of the main window: language texts with OK, yes/no
// questions, the "could not be opened" notes and the about box. Each box
// keeps the key of its text (property "tolvarenTextKey").
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <string_view>

#include "files/text_keys.h"

class QMessageBox;
class QWidget;

namespace tolvaren {

class WindowMessages {
 public:
  explicit WindowMessages(QWidget& window) : window_(window) {}
  void SetLanguageIndex(int languageIndex) { languageIndex_ = languageIndex; }

  // The language text under the key, on top of everything; returns at once.
  void ShowText(std::string_view textKey);
  // A yes/no question (No the default), waiting for the answer; true for Yes.
  // `argument`, when given, is put for the question's %s.
  bool AskYesNo(std::string_view questionKey, const QString& argument = {});
  // A page or address (`target`, put for the text's %s) could not be opened.
  void ShowNotOpened(const TextKey& key, const QString& target);
  // The about box, modeless and one at a time, with the maker's address as a link.
  void ShowAbout(const QUrl& site);
  // The message boxes now open (the about box is none of them).
  QList<QMessageBox*> OpenBoxes() const;
  // Cancels the about box and the window's other dialogs, as if the user had
  // closed them; message boxes stay.
  void CloseDialogs();
  // Closes the message boxes too (the exit).
  void CloseBoxes();

 private:
  QWidget& window_;
  int languageIndex_ = 0;
  QPointer<QMessageBox> aboutBox_;
};

}  // namespace tolvaren
