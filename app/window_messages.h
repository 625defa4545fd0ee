// The message boxes of a window: language texts with OK, yes/no questions,
// the "could not be opened" notes and the about box. Each box keeps the key
// of its text (property "tolvarenTextKey").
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

// The key under which the box about a faulty language file is kept.
inline constexpr std::string_view kLanguageFileProblemKey = "LANGUAGE_FILE_PROBLEM";

class WindowMessages {
 public:
  explicit WindowMessages(QWidget& window) : window_(window) {}
  void SetLanguageIndex(int languageIndex) { languageIndex_ = languageIndex; }

  // The language text under the key, on top of everything; returns at once.
  // One such box at a time: a text that comes while one is open is shown
  // when the user has closed it, so that each is read in the order it came.
  void ShowText(std::string_view textKey);
  // The same for a format text: argument is put for its %s.
  void ShowFormattedText(std::string_view textKey, std::string_view argument);
  // A message the language file cannot give (the file is what is wrong),
  // in the same way; key names it for the box's property.
  void ShowUntranslated(std::string_view key, const QString& message);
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
  struct Note {
    QString key;
    QString text;
  };
  void ShowNote(Note note);
  void OpenNote(const Note& note);

  QWidget& window_;
  int languageIndex_ = 0;
  QPointer<QMessageBox> aboutBox_;
  QPointer<QMessageBox> noteBox_;  // the text box now open
  QList<Note> waitingNotes_;
};

}  // namespace tolvaren
