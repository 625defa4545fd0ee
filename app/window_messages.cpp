#include "app/window_messages.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include "files/language.h"
#include "files/text_format.h"

namespace tolvaren {
namespace {

// The property under which a message box keeps the key of its text.
constexpr char kTextKeyProperty[] = "tolvarenTextKey";

QString KeyString(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

}  // namespace

void WindowMessages::ShowText(std::string_view textKey) {
  ShowNote({KeyString(textKey), QString::fromStdString(GetLangText(textKey, languageIndex_))});
}

void WindowMessages::ShowFormattedText(std::string_view textKey, std::string_view argument) {
  ShowNote({KeyString(textKey), QString::fromStdString(FormatText(GetLangText(textKey, languageIndex_), {argument}))});
}

void WindowMessages::ShowUntranslated(std::string_view key, const QString& message) {
  ShowNote({KeyString(key), message});
}

void WindowMessages::ShowNote(Note note) {
  if (noteBox_) waitingNotes_.append(std::move(note));
  else OpenNote(note);
}

void WindowMessages::OpenNote(const Note& note) {
  // Shown without waiting for the user: the device threads and a second start
  // wait for the handlers that show these.
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), note.text, QMessageBox::Ok, &window_);
  box->setProperty(kTextKeyProperty, note.key);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  // The next waiting text once the user has closed this one.
  QObject::connect(box, &QDialog::finished, &window_, [this, box] {
    if (noteBox_ != box) return;
    noteBox_ = nullptr;
    if (!waitingNotes_.isEmpty()) OpenNote(waitingNotes_.takeFirst());
  });
  noteBox_ = box;
  box->show();
}

bool WindowMessages::AskYesNo(std::string_view questionKey, const QString& argument) {
  QString message = QString::fromStdString(GetLangText(questionKey, languageIndex_));
  if (!argument.isNull()) message.replace(QStringLiteral("%s"), argument);
  QMessageBox box(QMessageBox::Question, QString(), message, QMessageBox::Yes | QMessageBox::No, &window_);
  box.setDefaultButton(QMessageBox::No);
  box.setProperty(kTextKeyProperty, KeyString(questionKey));
  return box.exec() == QMessageBox::Yes;
}

void WindowMessages::ShowNotOpened(const TextKey& key, const QString& target) {
  // No program took the page or address: say what it is, so that the user
  // can open it by hand.
  QString message = QString::fromStdString(GetText(key, languageIndex_));
  message.replace(QStringLiteral("%s"), target);
  auto* box = new QMessageBox(QMessageBox::Information, QString(), message, QMessageBox::Ok, &window_);
  box->setProperty(kTextKeyProperty, KeyString(key.key));
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

void WindowMessages::ShowAbout(const QUrl& site) {
  if (aboutBox_) {
    aboutBox_->raise();
    return;
  }
  const auto text = [this](const TextKey& key) { return QString::fromStdString(GetText(key, languageIndex_)); };
  // Two lines of text and the web address as a link the browser opens.
  const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(site.toString(QUrl::FullyEncoded).toHtmlEscaped(), site.toDisplayString().toHtmlEscaped());
  auto* box = new QMessageBox(QMessageBox::NoIcon, text(text::kAboutTitle),
                              text(text::kAboutDescription).toHtmlEscaped() + QStringLiteral("<br><br>") +
                                  text(text::kAboutCopyright).toHtmlEscaped() + QStringLiteral("<br><br>") + link,
                              QMessageBox::Ok, &window_);
  box->setTextFormat(Qt::RichText);
  box->setTextInteractionFlags(Qt::TextBrowserInteraction);
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->setText(text(text::kAboutOk));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  aboutBox_ = box;
}

QList<QMessageBox*> WindowMessages::OpenBoxes() const {
  QList<QMessageBox*> boxes;
  for (QMessageBox* box : window_.findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
    if (box->isVisible() && box != aboutBox_) boxes.append(box);
  }
  return boxes;
}

void WindowMessages::CloseDialogs() {
  // The about box first, then the windows the window owns.
  if (QMessageBox* about = aboutBox_.data()) about->reject();
  for (QDialog* dialog : window_.findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
    if (dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog)) dialog->reject();
  }
}

void WindowMessages::CloseBoxes() {
  waitingNotes_.clear();
  for (QMessageBox* box : window_.findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) box->close();
}

}  // namespace tolvaren
