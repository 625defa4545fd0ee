// The running program on the session bus: org.tolvaren.Tolvaren at
// /org/tolvaren/Tolvaren, described by app/bus/org.tolvaren.Tolvaren.xml
// (the adaptor is generated from it). Its methods are the keyboard session's
// intents; a call that talks to the keyboard is answered once the
// conversations it queued have ended. No call asks the user anything: where
// the window would ask (unsent changes, the key editor open) the call is
// refused with a reason.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

#include "session/keyboard_session.h"

namespace tolvaren {

class LightingPanel;

inline constexpr char kBusName[] = "org.tolvaren.Tolvaren";
inline constexpr char kBusPath[] = "/org/tolvaren/Tolvaren";
inline constexpr char kBusInterface[] = "org.tolvaren.Tolvaren";
// The longest application id SetForegroundApplication takes, in bytes.
inline constexpr int kMaxApplicationIdBytes = 255;

// The refusals, as the interface names them.
namespace bus_error {
inline constexpr char kNoKeyboard[] = "org.tolvaren.Tolvaren.Error.NoKeyboard";
inline constexpr char kOutOfRange[] = "org.tolvaren.Tolvaren.Error.OutOfRange";
inline constexpr char kNotInMode[] = "org.tolvaren.Tolvaren.Error.NotInMode";
inline constexpr char kBusy[] = "org.tolvaren.Tolvaren.Error.Busy";
inline constexpr char kBadFile[] = "org.tolvaren.Tolvaren.Error.BadFile";
inline constexpr char kFailed[] = "org.tolvaren.Tolvaren.Error.Failed";
inline constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
}  // namespace bus_error

class SessionBus final : public QObject, protected QDBusContext, private SessionObserver {
  Q_OBJECT
  // Read through the generated adaptor, by these names.
  Q_PROPERTY(bool Connected READ IsConnected)
  Q_PROPERTY(uint ActiveProfile READ ActiveProfileNumber)
  Q_PROPERTY(uint LightingMode READ ModeNumber)
  Q_PROPERTY(uint Brightness READ BrightnessLevel)
  Q_PROPERTY(uint Speed READ SpeedLevel)
  Q_PROPERTY(QString Direction READ DirectionName)
  Q_PROPERTY(QString Color READ ColorText)
  Q_PROPERTY(bool Multicolor READ MulticolorOn)
  Q_PROPERTY(QString FourColor READ FourColorName)

 public:
  // What the bus needs of the window that owns the session.
  struct WindowHooks {
    std::function<bool()> keyEditorOpen;
    // Changes not yet applied that the session does not hold (the profile library's).
    std::function<bool()> otherUnsentChanges;
    // A profile button (0..2) pressed: the window's switch, shown as the window shows it.
    std::function<void(int)> selectProfile;
  };

  SessionBus(KeyboardSession& session, LightingPanel& lighting, WindowHooks window, QObject* parent = nullptr);
  ~SessionBus() override;

  // Exports the object and claims the bus name on the session bus. Without
  // a bus, or with the name taken, one warning line on standard error and
  // false: the program runs on without the interface.
  bool Register();
  // The same, with the connection to the bus (its handshake) made on a
  // thread of its own, so that the window's thread does not wait for it.
  void RegisterInBackground();

  bool IsConnected() const { return connected_; }
  uint ActiveProfileNumber() const;
  uint ModeNumber() const;
  uint BrightnessLevel() const;
  uint SpeedLevel() const;
  QString DirectionName() const;
  QString ColorText() const;
  bool MulticolorOn() const;
  QString FourColorName() const;

 public slots:
  // --- the interface's methods (the adaptor calls them) ---
  void SwitchProfile(uint profile);
  void SetLighting(const QVariantMap& fields);
  void RestoreFile(const QString& path);
  void BackupFile(const QString& path);
  void SetForegroundApplication(const QString& appId);

 signals:
  // --- the interface's signals (the adaptor relays them) ---
  void Connected();
  void Disconnected();
  void ProfileChanged(uint profile);
  // SetForegroundApplication was called with a valid id.
  void ForegroundApplicationReported(const QString& appId);

 private:
  // --- SessionObserver ---
  void ConnectionChanged(bool connected) override;
  void IntentFinished(SessionIntent intent, SessionOutcome outcome) override;

  // Refuses the call under way with an error and its reason.
  void Refuse(const char* error, const QString& reason);
  // Starts the intents and answers the call under way when they have ended;
  // `failure` words an outcome that is not Done.
  // With `settled`, a call whose intents went well is answered only once
  // it gives an outcome (the lighting of a profile switched to has been
  // read: Done, or tried and not read: Failed); nothing while it waits.
  using FailureWording = std::function<std::pair<const char*, QString>(SessionOutcome)>;
  using Settled = std::function<std::optional<SessionOutcome>()>;
  void AnswerWhenFinished(const std::function<SessionOutcome()>& start, FailureWording failure, Settled settled = {});
  void Answer(quint64 number, SessionOutcome outcome, const FailureWording& failure);
  // Answers the calls whose intents ended and whose wait has settled (or,
  // the keyboard gone, never will).
  void AnswerSettled(bool giveUp);
  // The properties as they are now; those that changed since the last look
  // go out in PropertiesChanged, and a new active profile as ProfileChanged.
  QVariantMap Properties() const;
  void TellChanges();

  KeyboardSession& session_;
  LightingPanel& lighting_;
  WindowHooks window_;
  QDBusConnection bus_;
  bool registered_ = false;
  QPointer<QThread> connecting_;  // RegisterInBackground's handshake
  bool connected_ = false;
  QVariantMap shown_;  // the properties as last told
  // Calls waiting for their intents, by number.
  QMap<quint64, QDBusMessage> waiting_;
  // Calls whose intents went well, waiting for what follows them.
  struct Settling {
    quint64 number = 0;
    Settled settled;
    FailureWording failure;
  };
  std::vector<Settling> settling_;
  quint64 lastCall_ = 0;
};

}  // namespace tolvaren
