/*
 * Carries reports of the application in front to the policy, and lets the policy act on the window
 * through the hooks. Reports come from the native watcher or through the bus watcher, and both
 * have this object as their listener. Changed rules, timer ticks and news from the window meet in
 * Recheck, which runs the policy, arms the timer for its next deadline and emits followChanged.
 */
#include "app/foreground_follower.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>

#include "files/language.h"
#include "files/text_format.h"
#include "files/text_keys.h"
#include "watchers/make_watcher.h"

namespace tolvaren {

ForegroundFollower::ForegroundFollower(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), policy_(*this) {
  dwell_.setSingleShot(true);
  connect(&dwell_, &QTimer::timeout, this, &ForegroundFollower::Recheck);
  connect(&rulesFile_, &QFileSystemWatcher::directoryChanged, this, &ForegroundFollower::ReloadRules);
  connect(&rulesFile_, &QFileSystemWatcher::fileChanged, this, &ForegroundFollower::ReloadRules);
}

ForegroundFollower::~ForegroundFollower() = default;

void ForegroundFollower::Start(const DesktopEnvironment& environment) {
  WatchRulesFile();
  // The rules are set before a watcher starts, so that the first report is already judged by them.
  policy_.SetRules(LoadAppRules());
  bus_.Start(*this);
  // The bus is always listened to; a desktop whose only way is the bus gets no other watcher.
  for (const WatcherKind kind : WatcherCandidates(environment)) {
    if (kind == WatcherKind::Bus) break;
    auto watcher = MakeWatcher(kind);
    // A watcher that fails to start is destroyed at the end of this pass, and the next candidate
    // is tried.
    if (watcher->Start(*this)) {
      native_ = std::move(watcher);
      break;
    }
  }
  if (native_ && native_->EventDescriptor() >= 0) {
    notifier_ = new QSocketNotifier(native_->EventDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
      if (native_ && !native_->Dispatch()) {
        // The desktop went away: nothing more comes from it.
        notifier_->setEnabled(false);
        // Reset only after the notifier is off, so that the event loop no longer polls the
        // descriptor of a watcher that is gone.
        native_.reset();
        emit followChanged();
      }
    });
    // What the start read may already be waiting.
    native_->Dispatch();
  }
  Recheck();
}

void ForegroundFollower::WatchRulesFile() {
  // The folder, for a file made or replaced (renamed into place); the file, for one written in place.
  const QString file = QString::fromStdString(AppRulesPath().string());
  const QString folder = QFileInfo(file).absolutePath();
  QDir().mkpath(folder);
  // Qt stops watching a file once it is removed or renamed, so each reload comes through here to
  // add it again. The lookups keep a path from being added twice.
  if (!rulesFile_.directories().contains(folder)) rulesFile_.addPath(folder);
  if (QFileInfo::exists(file) && !rulesFile_.files().contains(file)) rulesFile_.addPath(file);
}

void ForegroundFollower::ReloadRules() {
  WatchRulesFile();
  policy_.SetRules(LoadAppRules());
  Recheck();
}

bool ForegroundFollower::SaveRules(const AppRules& rules) {
  const bool saved = SaveAppRules(rules);
  // The new rules take effect even when storing them fails; the result tells only about the
  // storing.
  policy_.SetRules(rules);
  Recheck();
  return saved;
}

void ForegroundFollower::ReportForeground(const QString& appId) { bus_.Feed(appId.trimmed().toStdString()); }

void ForegroundFollower::ForegroundChanged(const ForegroundApp& app) {
  if (app.Known()) lastSeen_ = app;
  policy_.ForegroundChanged(app);
  Recheck();
}

void ForegroundFollower::Recheck() {
  policy_.Check();
  ArmTimer();
  emit followChanged();
}

void ForegroundFollower::ArmTimer() {
  const auto deadline = policy_.Deadline();
  if (!deadline) {
    dwell_.stop();
    return;
  }
  using namespace std::chrono;
  // The cast drops the fraction: 999.6 ms left become 999, and the added one makes 1000. A
  // deadline already past counts as 0 and fires after 1 ms.
  const auto wait = duration_cast<milliseconds>(*deadline - steady_clock::now());
  // A millisecond late rather than early: the policy counts the whole second.
  dwell_.start(int(std::max<milliseconds::rep>(wait.count(), 0)) + 1);
}

QString ForegroundFollower::TrayLine(int languageIndex) const {
  const int active = hooks_.activeProfile();
  if (!policy_.Rules().Enabled() || active < 0) return {};
  const auto inForce = policy_.InForce();
  std::string line;
  // Profiles count from 0 inside and from 1 in the text: active 1 reads as 2.
  if (!inForce) line = FormatText(GetText(text::kFollowTrayProfile, languageIndex), {active + 1});
  else if (inForce->pattern.empty())
    line = FormatText(GetText(text::kFollowTrayForOthers, languageIndex), {active + 1});
  else
    line = FormatText(GetText(text::kFollowTrayForApp, languageIndex), {active + 1, inForce->name});
  return QString::fromStdString(line);
}

}  // namespace tolvaren
