// Key events as X11 and Wayland deliver them: the native scan code is the
// evdev code (linux/input-event-codes.h) plus 8. Beside them, the program's
// own codes of the letter keys the tests press.
#pragma once

#include <QKeyEvent>
#include <QString>

#include "keys/key_code.h"

namespace tolvaren {

inline constexpr KeyCode kQ = 0x10;
inline constexpr KeyCode kW = 0x11;
inline constexpr KeyCode kE = 0x12;
inline constexpr KeyCode kR = 0x13;
inline constexpr KeyCode kA = 0x1E;

inline constexpr quint32 kEvdevEsc = 1;
inline constexpr quint32 kEvdevTab = 15;
inline constexpr quint32 kEvdevQ = 16;
inline constexpr quint32 kEvdevW = 17;
inline constexpr quint32 kEvdevR = 19;
inline constexpr quint32 kEvdevEnter = 28;
inline constexpr quint32 kEvdevA = 30;
inline constexpr quint32 kEvdevSpace = 57;
inline constexpr quint32 kEvdevRightCtrl = 97;
inline constexpr quint32 kEvdevPrintScreen = 99;
inline constexpr quint32 kEvdevDown = 108;
inline constexpr quint32 kEvdevMute = 113;
inline constexpr quint32 kEvdevVolumeUp = 115;
inline constexpr quint32 kEvdevLeftMeta = 125;

inline QKeyEvent NativeKey(QEvent::Type type, quint32 evdev, Qt::Key qtKey = Qt::Key_unknown, bool repeat = false) {
  return QKeyEvent(type, qtKey, Qt::NoModifier, evdev + 8, 0, 0, QString(), repeat);
}

}  // namespace tolvaren
