/*
 * Builds a hidden strip holding a text and a button as a child of the window, and lays it over the
 * window's other children on request. Its size comes from the texts at each showing, so SetTexts
 * has to come before ShowNotice.
 */
#include "app/other_program_notice.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPushButton>

namespace tolvaren {

OtherProgramNotice::OtherProgramNotice(QWidget& window)
    : QFrame(&window), text_(new QLabel(this)), reload_(new QPushButton(this)) {
  setObjectName(QStringLiteral("otherProgramNotice"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  // The colours of a tool tip: readable over the skin's pictures in any theme.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
  colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
  setPalette(colours);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 4, 6, 4);
  row->addWidget(text_, 1);
  row->addWidget(reload_);
  text_->setTextFormat(Qt::PlainText);
  setAccessibleName(QString());
  connect(reload_, &QPushButton::clicked, this, [this] {
    // Hidden before the signal, so a slot that shows the notice again is not undone.
    hide();
    emit reloadClicked();
  });
  hide();
}

void OtherProgramNotice::SetTexts(const QString& notice, const QString& reload) {
  text_->setText(notice);
  reload_->setText(reload);
  setAccessibleName(notice);
}

void OtherProgramNotice::ShowNotice(int middle) {
  const QWidget* window = parentWidget();
  const int height = sizeHint().height();
  // At least half the window: in one 800 wide, a hint of 300 gives 400, placed at x = 200.
  const int width = std::max(sizeHint().width(), window->width() / 2);
  setGeometry((window->width() - width) / 2, std::max(0, middle - height / 2), width, height);
  raise();
  show();
}

}  // namespace tolvaren
