// The tray program's side of profiles that follow the application in front:
// the desktop's watcher on the event loop, the rules file watched for
// changes (tolvarenctl rules, the rules dialog), the one-second timer, and
// the switching policy driving the window's profile switch.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "foreground/follow_policy.h"
#include "foreground/foreground_watcher.h"
#include "watchers/bus_fed_watcher.h"

class QSocketNotifier;

namespace tolvaren {

class ForegroundFollower final : public QObject, private ForegroundListener, private FollowTarget {
  Q_OBJECT

 public:
  // What the follower needs of the window.
  struct Hooks {
    std::function<int()> activeProfile;     // 0..2, -1 while unknown
    std::function<bool()> switchMustWait;   // unsent changes, the key editor open
    std::function<bool(int)> switchTo;      // as the profile button switches; false when refused
  };
  explicit ForegroundFollower(Hooks hooks, QObject* parent = nullptr);
  ~ForegroundFollower() override;

  // Reads the rules, watches their file, and starts the desktop's watcher
  // (the first of WatcherCandidates(environment) that runs).
  void Start(const DesktopEnvironment& environment);
  // What the window reports may have changed (a send ended, a switch, the
  // unsent changes): the policy looks again.
  void Recheck();
  // The application in front as the desktop reported it on the session bus.
  void ReportForeground(const QString& appId);

  // The rules in force, and a change of them (written to the settings store).
  const AppRules& Rules() const { return policy_.Rules(); }
  bool SaveRules(const AppRules& rules);
  // The last application known in front (the dialog's "Add the application in front").
  const ForegroundApp& LastSeen() const { return lastSeen_; }
  int ActiveProfileNow() const { return hooks_.activeProfile(); }
  // Whether something tells the program the application in front: a watcher
  // of the desktop runs, or the session bus has been fed.
  bool Watching() const { return native_ != nullptr || bus_.Fed(); }
  // The tray tooltip's line saying which profile is active and why; empty
  // while no rule is set or the profile is not known.
  QString TrayLine(int languageIndex) const;

 signals:
  // The application in front or the profile in force changed: the tray line may read differently.
  void followChanged();

 private:
  // --- ForegroundListener ---
  void ForegroundChanged(const ForegroundApp& app) override;
  // --- FollowTarget ---
  int ActiveProfile() const override { return hooks_.activeProfile(); }
  bool SwitchMustWait() const override { return hooks_.switchMustWait(); }
  bool SwitchTo(int profile) override { return hooks_.switchTo(profile); }

  void ReloadRules();
  void WatchRulesFile();
  void ArmTimer();

  Hooks hooks_;
  FollowPolicy policy_;
  BusFedWatcher bus_;
  std::unique_ptr<ForegroundWatcher> native_;
  QSocketNotifier* notifier_ = nullptr;
  QFileSystemWatcher rulesFile_;
  QTimer dwell_;
  ForegroundApp lastSeen_;
};

}  // namespace tolvaren
