#include "app/job_indicator.h"

#include <QLabel>
#include <algorithm>

#include "ui/control_ids.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"
#include "ui/skin_window.h"

namespace tolvaren {
namespace {

// The skin's accent colour (the theme's highlight).
const QColor kAccentColour(0x00, 0xC2, 0xFF);

}  // namespace

JobIndicator::JobIndicator(SkinControls& controls, SkinPictures& pictures, QWidget& window)
    : controls_(controls), pictures_(pictures) {
  frameTimer_.setInterval(kBusyFrameMs);
  connect(&frameTimer_, &QTimer::timeout, this, &JobIndicator::NextFrame);
  // Shown only while a job runs; the progress of a long one beside it.
  QWidget* busy = controls_.Find(kIdBusyIndicator);
  if (!busy) return;
  busy->setVisible(activity_.busy);
  progress_ = new QLabel(&window);
  progress_->setObjectName(QStringLiteral("jobProgress"));
  QPalette palette = progress_->palette();
  palette.setColor(QPalette::WindowText, kAccentColour);
  progress_->setPalette(palette);
  progress_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  progressWidth_ = 48;
  progress_->setGeometry(busy->geometry().right() + 4, busy->geometry().top(), progressWidth_, busy->height());
  progress_->hide();
}

QString JobIndicator::Show(const JobActivity& activity) {
  const bool started = activity.busy && !activity_.busy;
  activity_ = activity;
  auto* busy = controls_.Get<CPngButton>(kIdBusyIndicator);
  if (started) {
    frame_ = 0;
    if (busy) busy->SetPicture(pictures_.Get(BusyFramePicture(frame_)));
    frameTimer_.start();
  } else if (!activity.busy) {
    frameTimer_.stop();
  }
  if (busy) busy->setVisible(activity.busy);
  const bool longJob = activity_.busy && activity_.planned > kLongJobExchanges;
  const bool waiting = activity_.busy && activity_.waitingForOtherProgram;
  const QString percent = QStringLiteral("%1 %").arg(activity_.Percent());
  if (progress_) {
    const QString shown = waiting ? waitingText_ : percent;
    progress_->setText(shown);
    // The words of the wait go on the indicator's left, as wide as they
    // need, clear of the panel's controls on its right; the progress back
    // on its right after.
    if (const QWidget* indicator = controls_.Find(kIdBusyIndicator)) {
      const QRect at = indicator->geometry();
      if (waiting) {
        const int width = progress_->fontMetrics().horizontalAdvance(shown) + 4;
        progress_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        progress_->setGeometry(at.left() - 4 - width, at.top(), width, at.height());
      } else {
        progress_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        progress_->setGeometry(at.right() + 4, at.top(), progressWidth_, at.height());
      }
    }
    progress_->setVisible(longJob || waiting);
  }
  if (waiting) {
    if (busy) busy->setAccessibleDescription(waitingText_);
    return QString::fromStdString(activity_.name) + QStringLiteral(": ") + waitingText_;
  }
  // A screen reader hears the job by the indicator's name and its progress by
  // the description; each change is announced by the widget.
  if (busy && activity_.busy) {
    const QString name = QString::fromStdString(activity_.name);
    if (busy->accessibleName() != name) busy->setAccessibleName(name);
    const QString description = longJob ? percent : QString();
    if (busy->accessibleDescription() != description) busy->setAccessibleDescription(description);
  }
  return longJob ? QString::fromStdString(activity_.name) + QStringLiteral(": ") + percent : QString();
}

bool JobIndicator::Shown() const {
  const QWidget* busy = controls_.Find(kIdBusyIndicator);
  return busy && !busy->isHidden();
}

QString JobIndicator::ProgressText() const {
  if (progress_ && !progress_->isHidden()) return progress_->text();
  return {};
}

void JobIndicator::NextFrame() {
  frame_ = (frame_ + 1) % kBusyFrameCount;
  if (auto* busy = controls_.Get<CPngButton>(kIdBusyIndicator)) busy->SetPicture(pictures_.Get(BusyFramePicture(frame_)));
}

}  // namespace tolvaren
