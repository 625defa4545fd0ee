// The main window's busy indicator (control 1177), turning while a job runs,
// and beside it the progress of a long one ("42 %").
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>

#include "device/device_job_queue.h"

class QLabel;
class QWidget;

namespace tolvaren {

class SkinControls;
class SkinPictures;

inline constexpr int kBusyFrameMs = 50;
inline constexpr int kBusyFrameCount = 10;
// Jobs of more exchanges than this show their progress and name.
inline constexpr std::size_t kLongJobExchanges = 50;

class JobIndicator final : public QObject {
  Q_OBJECT

 public:
  // The indicator is the window's control 1177; the progress label is made
  // beside it, a child of `window`.
  JobIndicator(SkinControls& controls, SkinPictures& pictures, QWidget& window);

  // Shows the job queue's activity. Returns what the tray adds to its tip
  // while a long job runs ("Sending: 42 %"), empty otherwise.
  QString Show(const JobActivity& activity);
  bool Shown() const;
  // The progress beside the indicator, empty while hidden.
  QString ProgressText() const;
  const JobActivity& Activity() const { return activity_; }
  // Shown beside the indicator while the job waits for another program.
  void SetWaitingText(const QString& text) { waitingText_ = text; }

 private:
  void NextFrame();

  SkinControls& controls_;
  SkinPictures& pictures_;
  JobActivity activity_;
  int frame_ = 0;
  QTimer frameTimer_;           // kTimerBusy
  QLabel* progress_ = nullptr;  // owned by the window
  QString waitingText_;
  int progressWidth_ = 0;
};

}  // namespace tolvaren
