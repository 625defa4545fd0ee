// The program's main window against a simulated keyboard, as the
// application sets it up, for the window tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/tolvaren_dlg.h"
#include "config/macro.h"
#include "config/workspace.h"
#include "profiles/config_staging.h"
#include "device/device_commands.h"
#include "device/sim/simulated_keyboard.h"
#include "files/paths.h"
#include "files/tests/scoped_app_paths.h"
#include "config/key_map_page.h"
#include "keys/key_buttons.h"
#include "ui/tray_icon.h"

namespace tolvaren::testing {

inline constexpr int kPatienceMs = 10000;

// The keyboard's active profile (0..2) as its memory holds it.
inline int KeyboardActiveProfile(const sim::SimulatedKeyboard& keyboard) {
  return keyboard.DeviceInfo()[device_info::ActiveProfile];
}
// Makes profile (0..2) the active one in the keyboard's memory, as the
// keyboard's own profile key does, without telling anyone.
inline void SetKeyboardActiveProfile(sim::SimulatedKeyboard& keyboard, int profile) {
  std::vector<std::uint8_t> info = keyboard.Area(sim::MemoryArea::DeviceInfo);
  info.at(device_info::ActiveProfile) = static_cast<std::uint8_t>(profile);
  keyboard.SetArea(sim::MemoryArea::DeviceInfo, info);
}

struct Program {
  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  std::shared_ptr<HidBackend> backend = sim::MakeSimulatedBackend(keyboard);
  std::unique_ptr<CTolvarenDlg> dialog = std::make_unique<CTolvarenDlg>(backend);
  // The session's presence state: the active profile, the connection, auto-open.
  PresenceState& state = dialog->Session().Presence();

  // `startSwitch`: started with "/Start"; `plugged`: the keyboard is there at start.
  Program(bool startSwitch, bool plugged) {
    if (!plugged) keyboard->Unplug();
    state.autoOpenDone = startSwitch;
  }
  bool Start() { return dialog->Initialize(); }
  // Started with every reply of the keyboard taking replyTime, connected, and
  // the connection's reload in.
  bool StartConnected(std::chrono::milliseconds replyTime) {
    keyboard->SetReplyLatency(replyTime);
    if (!Start()) return false;
    // The connection icon comes once the reload is queued.
    return QTest::qWaitFor([&] { return dialog->Tray().CurrentIcon() == kTrayIconPresent; }, kPatienceMs) &&
           Settled();
  }
  // Waits until no job is queued or running and the window has taken the
  // end of each: a job's end reaches the window before the busy indicator
  // goes, while the queue is idle as soon as the last job returns.
  bool Settled() {
    return QTest::qWaitFor([&] { return !dialog->Session().Jobs()->Busy() && !dialog->BusyIndicatorShown(); },
                           kPatienceMs);
  }
  QStringList Boxes() const {
    QStringList keys;
    for (QMessageBox* box : dialog->OpenMessageBoxes()) keys << box->property("tolvarenTextKey").toString();
    return keys;
  }
};

// Answers the question of `key` when the window asks it (the question runs
// its own event loop, so the answer comes from a timer); what it saw then.
struct Answerer {
  // `naming`: only a question whose text holds it.
  Answerer(const char* key, QMessageBox::StandardButton answer, std::function<void()> beforeAnswer = {},
           QString naming = {}) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this, key, answer, beforeAnswer, naming] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->property("tolvarenTextKey").toString() != QLatin1String(key)) return;
      if (!box->text().contains(naming)) return;
      timer.stop();
      text = box->text();
      noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
      if (beforeAnswer) beforeAnswer();
      box->button(answer)->click();
      answered = true;
    });
    timer.start();
  }
  QTimer timer;
  QString text;
  bool noIsDefault = false;
  bool answered = false;
};

// A test's own user data and configuration folders and a notification
// area, for as long as it lives.
class ScopedProgramFolders : public ScopedAppPaths {
 public:
  ScopedProgramFolders() { CTrayIcon::OverrideTrayAvailable(true); }
  ~ScopedProgramFolders() { CTrayIcon::OverrideTrayAvailable(std::nullopt); }
};

// The control id of the key button of a key code in the keyboard picture, 0 when none.
inline int ButtonOf(KeyCode code) {
  for (const KeyButton& key : KeyButtons())
    if (key.code == code) return key.controlId;
  return 0;
}

// The key-map page `page` as the keyboard holds it.
inline KeyMapPage KeyboardPage(sim::SimulatedKeyboard& keyboard, int page) {
  const auto maps = keyboard.Area(sim::MemoryArea::KeyMaps);
  KeyMapPage out{};
  std::copy_n(maps.begin() + page * static_cast<std::ptrdiff_t>(kKeyMapPageSize), kKeyMapPageSize, out.begin());
  return out;
}

// The key-map page the working configuration of the window encodes to now.
inline KeyMapPage EncodedWorkingPage(CTolvarenDlg& dialog, int page) {
  const LockedImage working = dialog.Configuration().Working();
  return EncodeKeyMapPage(working->keys, working->macros, page, CurrentDefaultMatrix());
}

// A configuration that fills the keyboard: assignments on every key of the
// three profiles and macros that take most of its macro memory.
inline std::unique_ptr<ConfigImage> FullConfiguration(std::size_t macroCapacity) {
  auto image = std::make_unique<ConfigImage>();
  ResetKeyTable(image->keys);
  for (int page = 0; page < kOnboardProfileCount; ++page) {
    for (int slot = 1; slot < kFirstGKeySlot; ++slot) {
      KeyAction& record = image->Record(page, slot);
      record.SetType(KeyActionType::Key);
      record.value = static_cast<std::uint32_t>(0x1E + (slot + page) % 10);  // A..0 on the top rows
    }
  }
  for (std::uint16_t id = 1; id <= 100; ++id) {
    MacroRecord macro = NewMacroRecord(u"Macro " + std::u16string(1, static_cast<char16_t>(u'A' + id % 26)), id);
    macro.isNew = 0;
    for (std::uint16_t s = 0; s < 40; ++s)
      macro.actions[macro.count++] = {static_cast<std::uint32_t>(10 * s), static_cast<std::uint16_t>(0x1E + s % 10),
                                      static_cast<std::uint16_t>(s % 2)};
    image->macros.push_back(macro);
    if (MacroAreaSizes(image->macros).full > macroCapacity * 9 / 10) {
      image->macros.pop_back();
      break;
    }
  }
  return image;
}

// Writes the image as a profile file through a workspace of its own.
inline bool WriteProfile(const ConfigImage& image, const std::filesystem::path& path) {
  Workspace workspace;
  *workspace.Working() = image;
  return SaveImage(workspace, path);
}

}  // namespace tolvaren::testing
