/*
 * Offers the lighting and profile state on the user's D-Bus session bus and turns bus calls into
 * work for the keyboard session, the lighting panel and the window. A method checks its arguments
 * and the present state first and refuses at once; a call that must wait goes through
 * AnswerWhenFinished, which keeps its message in waiting_ until an outcome is known. TellChanges
 * runs when the session or the panel reports news: it answers calls parked in settling_, then
 * compares the properties with shown_ and signals the differences. Property values are read live
 * from their owners, and shown_ is only the last state compared.
 */
#include "app/session_bus.h"

#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "app/lighting_panel.h"
#include "app/session_bus_adaptor.h"
#include "config/lighting_modes.h"
#include "profiles/profile_file.h"

namespace tolvaren {
namespace {

// The index is the value kept in the lighting state: 0 is red, 3 is blue. SetLighting searches the
// same table for the way back.
constexpr std::array<const char*, kMaxFourColour + 1> kFourColourNames = {"red", "yellow", "green", "blue"};

// One field of SetLighting, as it will be written.
struct LightingChange {
  LightingStepField field = LightingStepField::Mode;
  std::optional<LightingField> needs;  // what the mode in force must have
  int number = 0;                      // mode, level, four-colour choice
  bool on = false;                     // multicolour, the first direction
  Rgb colour;
};

// The fields in the order they are written: the mode first, since the others
// are checked against it.
struct FieldName {
  const char* name;
  LightingStepField field;
  std::optional<LightingField> needs;
};
// Both the checks and the writes follow this order. The order of the caller's map would not do:
// QVariantMap sorts by key, which puts Brightness before LightingMode.
constexpr std::array<FieldName, 7> kFields = {{
    {"LightingMode", LightingStepField::Mode, std::nullopt},
    {"Brightness", LightingStepField::Brightness, LightingField::Brightness},
    {"Speed", LightingStepField::Speed, LightingField::Speed},
    {"Direction", LightingStepField::Direction, LightingField::Direction},
    {"Color", LightingStepField::Colour, LightingField::Colour},
    {"Multicolor", LightingStepField::Multicolour, LightingField::Multicolour},
    {"FourColor", LightingStepField::FourColour, LightingField::FourColour},
}};

QString NameOf(LightingStepField field) {
  for (const FieldName& f : kFields)
    if (f.field == field) return QString::fromLatin1(f.name);
  return {};
}

// Takes off one variant layer, since the type tests in SetLighting look at the value inside and
// would reject the wrapper.
QVariant Unwrapped(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusVariant>()) return value.value<QDBusVariant>().variant();
  return value;
}

// An integer of any D-Bus integer type; nothing for another type.
std::optional<qlonglong> IntegerOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: return value.toLongLong();
    // Cut to 1048576 before the cast: a value of 2^63 or more would turn negative. The cut value
    // still lies outside the ranges SetLighting accepts, so it is refused all the same.
    case QMetaType::ULongLong: return static_cast<qlonglong>(std::min<qulonglong>(value.toULongLong(), 1u << 20));
    default: return std::nullopt;
  }
}

std::optional<Rgb> ColourOf(QString text) {
  if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);
  bool number = false;
  const uint value = text.toUInt(&number, 16);
  if (text.size() != 6 || !number) return std::nullopt;
  // For "#FF8000" the sign is dropped and the value is 0xFF8000: the shift by 16 leaves FF, the
  // shift by 8 cut to a byte leaves 80, and the lowest byte is 00.
  return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
}

// Goes through Qt's file name encoding, so that names outside ASCII reach the file system as the
// bytes Qt itself would use.
std::filesystem::path LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Why a file is not restored, for the one who asked.
QString FileFault(ProfileCheck check) {
  switch (check) {
    case ProfileCheck::Valid: break;
    case ProfileCheck::NotFound: return QStringLiteral("no such file");
    case ProfileCheck::CannotOpen: return QStringLiteral("not a regular file this user may read");
    case ProfileCheck::CannotRead: return QStringLiteral("its header could not be read");
    case ProfileCheck::TooSmall: return QStringLiteral("too small for a profile file");
    case ProfileCheck::TooLarge: return QStringLiteral("too large for a profile file");
    default: return QStringLiteral("not a profile file this program reads");
  }
  return {};
}

// How an intent that did not end Done reads to the one who asked.
std::pair<const char*, QString> KeyboardFailure(SessionOutcome outcome) {
  switch (outcome) {
    case SessionOutcome::NotKept:
      return {bus_error::kFailed, QStringLiteral("the keyboard did not keep what was sent (read back differs)")};
    case SessionOutcome::Cancelled:
      return {bus_error::kFailed, QStringLiteral("cut short: the keyboard went away, a later change replaced it, "
                                                 "or the program is ending")};
    case SessionOutcome::Refused: return {bus_error::kFailed, QStringLiteral("refused: the program is ending")};
    default: return {bus_error::kFailed, QStringLiteral("the keyboard did not answer")};
  }
}

// Whether libdbus has an address to connect to.
bool SessionBusAddressKnown() {
  // Without an address libdbus would try to launch a bus of its own; the
  // user's bus without one lies at $XDG_RUNTIME_DIR/bus.
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
         QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/bus"));
}

// A missing bus is no error for the program: the reason goes to stderr and the window runs on.
void Warn(const QString& reason) {
  std::fprintf(stderr, "tolvaren: %s; running without the session-bus interface\n", reason.toLocal8Bit().constData());
}

}  // namespace

// bus_ starts as a connection name nobody has opened, so it is not connected until Register
// replaces it.
SessionBus::SessionBus(KeyboardSession& session, LightingPanel& lighting, WindowHooks window, QObject* parent)
    : QObject(parent),
      session_(session),
      lighting_(lighting),
      window_(std::move(window)),
      bus_(QStringLiteral("tolvaren-none")) {
  // The adaptor is a child of this object; registerObject exports the adaptors it finds there, so
  // it must exist before Register.
  new SessionBusAdaptor(this);
  session_.SetObserver(this);
  // A reload of the lighting is shown by the panel, not by an intent.
  connect(&lighting_, &LightingPanel::valuesShown, this, &SessionBus::TellChanges);
  shown_ = Properties();
}

// Takes things down in an order: the connecting thread first, then the session's reports, then the
// callers still waiting, and the name and object last.
SessionBus::~SessionBus() {
  // A handshake under way ends by itself (the bus answers or refuses).
  if (connecting_) connecting_->wait();
  session_.SetObserver(nullptr);
  // These calls were marked for a delayed reply, so Qt sends none by itself; without this the
  // callers would sit until their own timeout.
  for (const QDBusMessage& call : std::as_const(waiting_))
    bus_.send(call.createErrorReply(QString::fromLatin1(bus_error::kFailed), QStringLiteral("the program is ending")));
  if (registered_) {
    bus_.unregisterService(QString::fromLatin1(kBusName));
    bus_.unregisterObject(QString::fromLatin1(kBusPath));
  }
}

void SessionBus::RegisterInBackground() {
  // With no address there is nothing to wait for, and Register only prints the warning.
  if (!SessionBusAddressKnown() || connecting_) {
    Register();
    return;
  }
  // The first sessionBus call connects and can block, so it is made off the user-interface thread.
  // Qt keeps that connection for the process, and Register's own call then gets it without a new
  // handshake.
  QThread* thread = QThread::create([] { static_cast<void>(QDBusConnection::sessionBus()); });
  connecting_ = thread;
  // Queued to this object's thread: the connection is made by then, or has failed.
  connect(thread, &QThread::finished, this, [this] { Register(); });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

// Can be called again: once registered it returns true at once, and after a failure it starts
// over.
bool SessionBus::Register() {
  if (registered_) return true;
  if (!SessionBusAddressKnown()) {
    Warn(QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)"));
    return false;
  }
  bus_ = QDBusConnection::sessionBus();
  if (!bus_.isConnected()) {
    Warn(QStringLiteral("the session bus cannot be reached (%1)").arg(bus_.lastError().message()));
    return false;
  }
  // The object is exported before the name is claimed, so a client that sees the name appear finds
  // the object there. If the name is taken, the export is withdrawn again.
  if (!bus_.registerObject(QString::fromLatin1(kBusPath), this)) {
    Warn(QStringLiteral("%1 cannot be exported").arg(QString::fromLatin1(kBusPath)));
    return false;
  }
  if (!bus_.registerService(QString::fromLatin1(kBusName))) {
    bus_.unregisterObject(QString::fromLatin1(kBusPath));
    Warn(QStringLiteral("the bus name %1 is not ours (%2)")
             .arg(QString::fromLatin1(kBusName), bus_.lastError().message()));
    return false;
  }
  registered_ = true;
  // Changes from before the registration are not signalled; comparing starts from here.
  shown_ = Properties();
  return true;
}

// --- properties ---

uint SessionBus::ActiveProfileNumber() const {
  const int active = session_.ActiveProfile();
  return connected_ && active >= 0 && active < kOnboardProfileCount ? uint(active + 1) : 0;
}

uint SessionBus::ModeNumber() const { return uint(lighting_.Controller().State().mode); }
uint SessionBus::BrightnessLevel() const { return uint(lighting_.Controller().State().brightness); }
uint SessionBus::SpeedLevel() const { return uint(lighting_.Controller().State().speed); }

// A byte that is neither of the two known directions is given as its decimal number, so a client
// can get strings that SetLighting does not accept.
QString SessionBus::DirectionName() const {
  const std::uint8_t direction = lighting_.Controller().State().direction;
  if (direction == kDirectionFirst) return QStringLiteral("forward");
  if (direction == kDirectionSecond) return QStringLiteral("back");
  return QString::number(direction);
}

QString SessionBus::ColorText() const {
  const Rgb c = lighting_.Controller().State().colour;
  // Each part is padded to two hexadecimal digits: 255, 128, 0 gives FF8000, where unpadded parts
  // would give FF800.
  return QStringLiteral("%1%2%3")
      .arg(c.red, 2, 16, QLatin1Char('0'))
      .arg(c.green, 2, 16, QLatin1Char('0'))
      .arg(c.blue, 2, 16, QLatin1Char('0'))
      .toUpper();
}

bool SessionBus::MulticolorOn() const { return lighting_.Controller().State().multicolour; }

QString SessionBus::FourColorName() const {
  // Kept bytes above 3 show as red, as in the window.
  const int choice = lighting_.Controller().State().fourColour;
  return QString::fromLatin1(kFourColourNames[std::size_t(choice >= 0 && choice <= kMaxFourColour ? choice : 0)]);
}

QVariantMap SessionBus::Properties() const {
  return {{QStringLiteral("Connected"), IsConnected()},      {QStringLiteral("ActiveProfile"), ActiveProfileNumber()},
          {QStringLiteral("LightingMode"), ModeNumber()},    {QStringLiteral("Brightness"), BrightnessLevel()},
          {QStringLiteral("Speed"), SpeedLevel()},           {QStringLiteral("Direction"), DirectionName()},
          {QStringLiteral("Color"), ColorText()},            {QStringLiteral("Multicolor"), MulticolorOn()},
          {QStringLiteral("FourColor"), FourColorName()}};
}

// Parked calls are looked at first, before the early return below, because a call can be settled
// without any property having changed.
void SessionBus::TellChanges() {
  AnswerSettled(false);
  const QVariantMap now = Properties();
  QVariantMap changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (shown_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
  // Read before shown_ is overwritten, for the ProfileChanged test at the end.
  const uint profileBefore = shown_.value(QStringLiteral("ActiveProfile")).toUInt();
  // Updated even while not registered, so the next comparison is against the latest state.
  shown_ = now;
  if (changed.isEmpty() || !registered_) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kBusPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The changed values travel in the signal itself; the empty list says that no property was
  // merely invalidated.
  signal << QString::fromLatin1(kBusInterface) << changed << QStringList();
  bus_.send(signal);
  // Sent after PropertiesChanged, and not when the profile becomes 0, as on a disconnect.
  if (const uint profile = ActiveProfileNumber(); profile != 0 && profile != profileBefore) emit ProfileChanged(profile);
}

// --- the session's reports ---

void SessionBus::ConnectionChanged(bool connected) {
  // A repeated report would send Connected or Disconnected twice.
  if (connected == connected_) return;
  connected_ = connected;
  // The lighting read that a parked call waits for may never come now, so those calls end as
  // cancelled. This runs before TellChanges, which would only test them again.
  if (!connected) AnswerSettled(true);
  if (connected) emit Connected();
  else emit Disconnected();
  TellChanges();
}

// Which intent ended and how does not matter here: the comparison finds what changed.
void SessionBus::IntentFinished(SessionIntent, SessionOutcome) { TellChanges(); }

// --- answering ---

void SessionBus::Refuse(const char* error, const QString& reason) {
  if (calledFromDBus()) sendErrorReply(QString::fromLatin1(error), reason);
}

// Runs start through the session and answers the bus call later. On Done, settled (if given) has
// the last word: nullopt parks the call in settling_ and a value becomes the outcome. Any other
// outcome is answered at once, worded by failure.
void SessionBus::AnswerWhenFinished(const std::function<SessionOutcome()>& start, FailureWording failure,
                                    Settled settled) {
  quint64 number = 0;  // 0: not a bus call, nobody to answer
  if (calledFromDBus()) {
    // The message has to be stored now, since the call's context is gone once the method returns.
    // It goes into waiting_ before Track, so the callback finds it however soon it comes.
    setDelayedReply(true);
    number = ++lastCall_;
    waiting_.insert(number, message());
  }
  // Captured by value: the callback can run long after this function's arguments are gone.
  session_.Track(start, [this, number, failure = std::move(failure), settled = std::move(settled)](SessionOutcome outcome) {
    if (outcome == SessionOutcome::Done && settled) {
      const std::optional<SessionOutcome> now = settled();
      if (!now) return settling_.push_back({number, settled, failure});
      outcome = *now;
    }
    Answer(number, outcome, failure);
  });
}

// Sends the one reply a call gets. Number 0 is never in waiting_, so work that did not come from
// the bus ends here without a message, and take removes the entry so that a second answer finds
// nothing.
void SessionBus::Answer(quint64 number, SessionOutcome outcome, const FailureWording& failure) {
  if (!waiting_.contains(number)) return;
  const QDBusMessage call = waiting_.take(number);
  if (outcome == SessionOutcome::Done) {
    bus_.send(call.createReply());
  } else {
    const auto [error, reason] = failure(outcome);
    bus_.send(call.createErrorReply(QString::fromLatin1(error), reason));
  }
}

void SessionBus::AnswerSettled(bool giveUp) {
  // Answering may not start anything, but the list is taken first all the same.
  std::vector<Settling> waiting;
  // Calls not settled yet are put back into settling_ during the loop; looping over that vector
  // itself would invalidate the iteration.
  waiting.swap(settling_);
  for (Settling& s : waiting) {
    if (giveUp) Answer(s.number, SessionOutcome::Cancelled, s.failure);
    else if (const std::optional<SessionOutcome> now = s.settled()) Answer(s.number, *now, s.failure);
    else settling_.push_back(std::move(s));
  }
}

// --- methods ---

void SessionBus::SwitchProfile(uint profile) {
  if (profile < 1 || profile > uint(kOnboardProfileCount))
    return Refuse(bus_error::kOutOfRange, QStringLiteral("profile %1 is outside 1 to 3").arg(profile));
  if (!connected_) return Refuse(bus_error::kNoKeyboard, QStringLiteral("no keyboard is connected"));
  // The window's hooks may be empty, and calling an empty std::function throws; a missing hook
  // counts as nothing open or unsent.
  if (window_.keyEditorOpen && window_.keyEditorOpen())
    return Refuse(bus_error::kBusy, QStringLiteral("the key editor is open"));
  if (session_.Configuration().ConfigurationChanged() || (window_.otherUnsentChanges && window_.otherUnsentChanges()))
    return Refuse(bus_error::kBusy, QStringLiteral("the window holds changes not yet applied"));
  // Answered once the lighting the window shows is the new profile's, so
  // that a SetLighting that follows writes to it.
  const int slot = int(profile) - 1;
  AnswerWhenFinished(
      [this, slot] {
        // Done says only that the selection was handed over. The real end is found by the second
        // function, tested after this and again at each TellChanges.
        window_.selectProfile(slot);
        return SessionOutcome::Done;
      },
      KeyboardFailure,
      [this, slot]() -> std::optional<SessionOutcome> {
        const LightingController& controller = lighting_.Controller();
        // The lighting read that follows the switch has not come yet.
        if (controller.State().profile != slot) return std::nullopt;
        // The state is the new profile's by now; whether its record was really read decides
        // between success and failure.
        return controller.RecordRead(slot) ? SessionOutcome::Done : SessionOutcome::Failed;
      });
}

// Works in three passes: types and ranges of the values, then each field against its mode, then
// the writes. A refusal in the first two leaves the keyboard untouched.
void SessionBus::SetLighting(const QVariantMap& fields) {
  // Every field is read and checked before the first is written.
  std::vector<LightingChange> changes;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    bool known = false;
    // A misspelt name is refused here; the loop below looks only for names it knows and would pass
    // over it silently.
    for (const FieldName& f : kFields) known = known || it.key() == QLatin1String(f.name);
    if (!known) return Refuse(bus_error::kInvalidArgs, QStringLiteral("no lighting field %1").arg(it.key()));
  }
  for (const FieldName& f : kFields) {
    const QString name = QString::fromLatin1(f.name);
    if (!fields.contains(name)) continue;
    const QVariant value = Unwrapped(fields.value(name));
    LightingChange change{f.field, f.needs, 0, false, {}};
    // Both helpers send the refusal and return void, so the cases can leave SetLighting with them.
    const auto wrongType = [&](const char* wanted) {
      Refuse(bus_error::kInvalidArgs, QStringLiteral("%1 takes %2").arg(name, QLatin1String(wanted)));
    };
    const auto outside = [&](const QString& shown, const char* range) {
      Refuse(bus_error::kOutOfRange, QStringLiteral("%1 %2 is outside %3").arg(name, shown, QLatin1String(range)));
    };
    switch (f.field) {
      case LightingStepField::Mode:
      case LightingStepField::Brightness:
      case LightingStepField::Speed: {
        const std::optional<qlonglong> number = IntegerOf(value);
        if (!number) return wrongType("an integer");
        const bool mode = f.field == LightingStepField::Mode;
        // Compared as 64-bit numbers, before the cast to int: 4294967297 would be cut to 1 and
        // pass as a mode.
        if (*number < (mode ? 1 : 0) || *number > (mode ? 255 : kMaxLevel))
          return outside(QString::number(*number), mode ? "1 to 255" : "0 to 4");
        change.number = int(*number);
        break;
      }
      case LightingStepField::Direction:
        if (value.metaType().id() != QMetaType::QString) return wrongType("\"forward\" or \"back\"");
        if (value.toString() != QLatin1String("forward") && value.toString() != QLatin1String("back"))
          return outside(value.toString(), "\"forward\" and \"back\"");
        change.on = value.toString() == QLatin1String("forward");
        break;
      case LightingStepField::Colour: {
        if (value.metaType().id() != QMetaType::QString) return wrongType("a string RRGGBB");
        const std::optional<Rgb> colour = ColourOf(value.toString());
        if (!colour) return outside(value.toString(), "RRGGBB in hexadecimal");
        change.colour = *colour;
        break;
      }
      case LightingStepField::Multicolour:
        if (value.metaType().id() != QMetaType::Bool) return wrongType("a boolean");
        change.on = value.toBool();
        break;
      case LightingStepField::FourColour: {
        if (value.metaType().id() != QMetaType::QString) return wrongType("a colour name");
        int choice = 0;
        // The bound is tested before the table is read. With no match choice ends one past
        // kMaxFourColour, which the next line takes as an unknown name.
        while (choice <= kMaxFourColour && value.toString() != QLatin1String(kFourColourNames[std::size_t(choice)]))
          ++choice;
        if (choice > kMaxFourColour) return outside(value.toString(), "red, yellow, green and blue");
        change.number = choice;
        break;
      }
    }
    changes.push_back(change);
  }
  if (!connected_) return Refuse(bus_error::kNoKeyboard, QStringLiteral("no keyboard is connected"));
  const LightingController& controller = lighting_.Controller();
  // Each write starts from a copy of the shown state, so that state must have been read and must
  // belong to the profile the session writes to. During a switch it can still be the old
  // profile's.
  if (!controller.RecordRead(controller.State().profile) || controller.State().profile != session_.LightingProfile())
    return Refuse(bus_error::kBusy, QStringLiteral("the lighting has not been read from the keyboard yet"));
  // Each field against the mode in force at its turn; what a mode the
  // program does not know has is left to the keyboard.
  int mode = controller.State().mode;
  // The mode changes as the list is walked: with LightingMode 5 and Speed 2, Speed is checked
  // against mode 5 and not against the one now in force. The keyboard has been sent nothing at
  // this point.
  for (const LightingChange& c : changes) {
    if (c.field == LightingStepField::Mode) {
      if (controller.Modes().PositionOf(c.number) < 0 || WriteOnSelect(c.number) == ModeWrite::Nothing)
        return Refuse(bus_error::kOutOfRange, QStringLiteral("the keyboard offers no mode %1").arg(c.number));
      mode = c.number;
    } else if (c.needs && IsKnownLightingMode(mode) && !ModeHasField(TraitsOfMode(mode), *c.needs)) {
      return Refuse(bus_error::kNotInMode, QStringLiteral("lighting mode %1 has no %2").arg(mode).arg(NameOf(c.field)));
    }
  }
  AnswerWhenFinished(
      [this, changes] {
        for (const LightingChange& c : changes) {
          // Taken afresh for each field, so a write builds on what the one before it left in the
          // state and not on the state at the time of the call.
          LightingState target = lighting_.Controller().State();
          switch (c.field) {
            case LightingStepField::Mode: target.mode = c.number; break;
            case LightingStepField::Brightness: target.brightness = c.number; break;
            case LightingStepField::Speed: target.speed = c.number; break;
            case LightingStepField::Direction: target.direction = c.on ? kDirectionFirst : kDirectionSecond; break;
            case LightingStepField::Colour:
              // A single colour ends multicolour. When the call also has Multicolor true, that
              // step comes later in kFields and sets it again.
              target.colour = c.colour;
              target.multicolour = false;
              break;
            case LightingStepField::Multicolour: target.multicolour = c.on; break;
            case LightingStepField::FourColour: target.fourColour = c.number; break;
          }
          // The first refusal ends the loop; fields before it have been handed over already and
          // are not taken back.
          if (!lighting_.WriteField(c.field, target)) return SessionOutcome::Refused;
        }
        return SessionOutcome::Done;
      },
      KeyboardFailure);
}

void SessionBus::RestoreFile(const QString& path) {
  // A relative path would be resolved against this program's working directory, which the caller
  // does not know.
  if (!QFileInfo(path).isAbsolute() || path.isEmpty())
    return Refuse(bus_error::kBadFile, QStringLiteral("'%1' is not an absolute path").arg(path));
  if (!connected_) return Refuse(bus_error::kNoKeyboard, QStringLiteral("no keyboard is connected"));
  if (window_.keyEditorOpen && window_.keyEditorOpen())
    return Refuse(bus_error::kBusy, QStringLiteral("the key editor is open"));
  if (session_.Configuration().ConfigurationChanged() || (window_.otherUnsentChanges && window_.otherUnsentChanges()))
    return Refuse(bus_error::kBusy, QStringLiteral("the window holds changes not yet applied"));
  // Checked here, so that the session has nothing to tell the window's user.
  const std::filesystem::path file = LocalPath(path);
  // Gives the caller the exact reason, such as a file that is too small, where the session's
  // outcome could only say that it was refused.
  if (const ProfileCheck check = ValidateProfileFile(file); check != ProfileCheck::Valid)
    return Refuse(bus_error::kBadFile, QStringLiteral("%1: %2").arg(path, FileFault(check)));
  AnswerWhenFinished([this, file] { return session_.RestoreFile(file); },
                     [path](SessionOutcome outcome) -> std::pair<const char*, QString> {
                       // After the checks above, a refusal is put down to the file;
                       // KeyboardFailure would word it as the program ending.
                       if (outcome == SessionOutcome::Refused)
                         return {bus_error::kBadFile, QStringLiteral("%1: the file could not be loaded").arg(path)};
                       return KeyboardFailure(outcome);
                     });
}

void SessionBus::BackupFile(const QString& path) {
  if (!QFileInfo(path).isAbsolute() || path.isEmpty())
    return Refuse(bus_error::kBadFile, QStringLiteral("'%1' is not an absolute path").arg(path));
  // Without a keyboard there is no configuration to keep.
  if (!connected_) return Refuse(bus_error::kNoKeyboard, QStringLiteral("no keyboard is connected"));
  const std::filesystem::path file = LocalPath(path);
  // Every outcome but Done gets the same wording, since the caller's concern is whether the file
  // was written.
  AnswerWhenFinished([this, file] { return session_.BackupFile(file); },
                     [path](SessionOutcome) -> std::pair<const char*, QString> {
                       return {bus_error::kFailed, QStringLiteral("%1 could not be written").arg(path)};
                     });
}

void SessionBus::SetForegroundApplication(const QString& appId) {
  // The limit counts UTF-8 bytes and not characters: an id of ten letters é has 20 bytes.
  const qsizetype bytes = appId.toUtf8().size();
  if (bytes == 0) return Refuse(bus_error::kOutOfRange, QStringLiteral("the application id is empty"));
  if (bytes > kMaxApplicationIdBytes)
    return Refuse(bus_error::kOutOfRange,
                  QStringLiteral("the application id has %1 bytes, more than %2").arg(bytes).arg(kMaxApplicationIdBytes));
  // Nothing is kept here; listeners get the id by signal, and the call is answered when the method
  // returns.
  emit ForegroundApplicationReported(appId);
}

}  // namespace tolvaren
