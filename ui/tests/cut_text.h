// Whether a control shows its one-line text whole: the window tests check
// every control of a window with it, in every language.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "ui/png_button.h"

namespace tolvaren::testing {

// The text `widget` shows cut at its edge, or an empty text when it shows its
// text whole (or shows none on one line: word-wrapped labels, other controls).
inline QString CutText(const QWidget& widget) {
  if (const auto* button = qobject_cast<const CPngButton*>(&widget)) {
    return button->CaptionFits() ? QString() : button->text();
  }
  if (const auto* push = qobject_cast<const QPushButton*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    const int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    return push->fontMetrics().horizontalAdvance(push->text()) <= room ? QString() : push->text();
  }
  if (const auto* label = qobject_cast<const QLabel*>(&widget); label && !label->wordWrap()) {
    const bool fits = label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    return fits ? QString() : label->text();
  }
  return {};
}

}  // namespace tolvaren::testing
