/*
 * Turns Qt key events into key codes, tracks which codes are down, and decides what a capture does
 * with each stroke. An event goes through KeyCodeOfEvent into HeldKeys::Take, and the resulting
 * KeyStroke goes to DecideCapture; strokes must be fed in order, because repeats and lone releases
 * are recognised from the set of held codes. KeyboardGrab works separately: an event filter
 * follows its window's activation, and the keyboard is held only between activation and
 * deactivation or hiding.
 */
#include "editor/key_capture.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

#include "config/key_map_page.h"
#include "keys/evdev_keys.h"
#include "keys/key_table.h"

namespace tolvaren {
namespace {
// X11 and Wayland number keys as the kernel does, plus 8.
constexpr quint32 kNativeScanCodeOffset = 8;
}  // namespace

KeyCode KeyCodeOfEvent(const QKeyEvent& event) {
  const quint32 native = event.nativeScanCode();
  // Native codes 0 to 8 would give zero or wrap around in the unsigned subtraction, so they count
  // as no key. Native 38 becomes evdev code 30.
  if (native <= kNativeScanCodeOffset) return key::kNone;
  return CodeOfEvdevKey(native - kNativeScanCodeOffset);
}

bool IsMediaKeyCode(KeyCode code) {
  const auto& media = MediaTable();
  return std::any_of(media.begin(), media.end(), [code](const MediaEntry& e) { return e.code == code; });
}

std::optional<KeyStroke> HeldKeys::Take(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return std::nullopt;
  return Take(KeyCodeOfEvent(event), event.type() == QEvent::KeyPress, event.isAutoRepeat());
}

std::optional<KeyStroke> HeldKeys::Take(KeyCode code, bool press, bool reportedRepeat) {
  if (code == key::kNone) return std::nullopt;
  KeyStroke stroke{code, press, false, false};
  if (press) {
    // insert() reports false when the code is already in the set, so a second press without a
    // release counts as a repeat even if Qt did not flag it.
    stroke.autoRepeat = !held_.insert(code).second || reportedRepeat;
  } else {
    // X11 without detectable repeat sends repeats as release + press
    // pairs; such a release leaves the key held.
    if (reportedRepeat) return KeyStroke{code, false, true, false};
    stroke.releaseOnly = held_.erase(code) == 0;
  }
  return stroke;
}

CaptureDecision DecideCapture(const KeyStroke& stroke) {
  if (stroke.code == key::kNone || IsMediaKeyCode(stroke.code)) return CaptureDecision::kPassOn;
  if (stroke.press && !stroke.autoRepeat) return CaptureDecision::kCapture;
  if (!stroke.press && stroke.releaseOnly && stroke.code == key::kPrintScreen)
    return CaptureDecision::kCapture;
  return CaptureDecision::kSwallow;
}

bool KeyboardGrab::Supported() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void KeyboardGrab::Start(QWidget* window) {
  if (window_ == window) return;
  Stop();
  window_ = window;
  if (!window_) return;
  window_->installEventFilter(this);
  if (window_->isActiveWindow()) Grab();
}

void KeyboardGrab::Stop() {
  // Release() needs window_ to give the keyboard back, so it runs before the pointer is cleared.
  Release();
  if (window_) window_->removeEventFilter(this);
  window_ = nullptr;
}

void KeyboardGrab::Grab() {
  if (grabbing_ || !window_ || !Supported()) return;
  window_->grabKeyboard();
  grabbing_ = true;
}

void KeyboardGrab::Release() {
  if (!grabbing_) return;
  if (window_) window_->releaseKeyboard();
  grabbing_ = false;
}

bool KeyboardGrab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::WindowDeactivate:
      case QEvent::Hide:
        Release();
        if (focusLost_) focusLost_();
        break;
      case QEvent::WindowActivate:
        Grab();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tolvaren
