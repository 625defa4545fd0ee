// Keys typed into the editors, as key codes. Qt reports the key's native scan
// code (the evdev code + 8 on X11 and Wayland); our evdev table turns it into
// the same key code a set-1 keyboard gives, whatever the keyboard layout.
// The key editor captures single keys with it and the macro recorder records
// presses and releases with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <unordered_set>

#include "keys/key_code.h"

class QKeyEvent;
class QWidget;

namespace tolvaren {

// The key code of a key event, 0 when the key is not one of our keys.
KeyCode KeyCodeOfEvent(const QKeyEvent& event);

// The media keys (the MediaTable's keys): they keep working while a key is
// being captured.
bool IsMediaKeyCode(KeyCode code);

// One key event as the editors see it.
struct KeyStroke {
  KeyCode code = 0;
  bool press = false;
  bool autoRepeat = false;  // a press of a key that is already down
  // A release with no press before it (Print Screen sends only its release).
  bool releaseOnly = false;
};

// What happens to a key event while keys are being captured.
enum class CaptureDecision {
  kPassOn,   // not ours (no key code, or a media key): the event goes on
  kSwallow,  // ours, but not a new key (a release, an auto-repeat)
  kCapture,  // a new key: take it
};

// Follows which keys are down so that auto-repeats are told apart from new
// presses (QKeyEvent::isAutoRepeat() is not reliable on X11).
class HeldKeys {
 public:
  // Feeds one press or release; nullopt for events without a key code.
  std::optional<KeyStroke> Take(const QKeyEvent& event);
  std::optional<KeyStroke> Take(KeyCode code, bool press, bool reportedRepeat = false);
  // Forgets every held key (focus lost: releases go elsewhere).
  void Clear() { held_.clear(); }
  bool IsHeld(KeyCode code) const { return held_.contains(code); }

 private:
  std::unordered_set<KeyCode> held_;
};

// The single-key capture: a new press is captured once; Print Screen is
// captured on its release when its press never arrived.
CaptureDecision DecideCapture(const KeyStroke& stroke);

// Grabs the keyboard on X11 while keys are being captured or recorded, so
// that Super and Menu reach the window instead of the desktop. The grab is
// let go when the window loses focus or is deactivated and taken again when
// it comes back, until Stop(). Elsewhere (Wayland, offscreen) it does nothing:
// keys the compositor keeps stay out of reach.
class KeyboardGrab : public QObject {
  Q_OBJECT

 public:
  explicit KeyboardGrab(QObject* parent = nullptr) : QObject(parent) {}
  ~KeyboardGrab() override { Stop(); }

  // Whether grabbing is possible on this platform.
  static bool Supported();

  void Start(QWidget* window);
  void Stop();
  bool Grabbing() const { return grabbing_; }

  // Called on focus loss so that the owner can forget held keys.
  void SetFocusLostHandler(std::function<void()> handler) { focusLost_ = std::move(handler); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Grab();
  void Release();

  QPointer<QWidget> window_;
  bool grabbing_ = false;
  std::function<void()> focusLost_;
};

}  // namespace tolvaren
