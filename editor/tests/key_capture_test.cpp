// Key events as X11 and Wayland deliver them (native scan code = evdev + 8)
// through the capture path.
#include "editor/key_capture.h"

#include <QKeyEvent>
#include <QTest>
#include <vector>

#include "editor/tests/native_keys.h"

namespace tolvaren {
namespace {

// Feeds sequences of native key events through HeldKeys::Take and compares what DecideCapture
// makes of each stroke with the decision listed in its Step. HeldKeys carries the state from one
// event to the next, so the order of the steps matters and each sequence starts with an empty set.
// Further tests cover the mapping from scan codes to key codes, the clearing of held keys and the
// keyboard grab.
struct Step {
  QEvent::Type type;
  quint32 evdev;
  bool qtRepeat;
  CaptureDecision expected;
};

class KeyCaptureTest : public QObject {
  Q_OBJECT

 private slots:
  void CodesOfNativeScanCodes() {
    // The A key has evdev code 30, so the event carries 38, and taking off the 8 gives key code
    // 0x1E.
    QCOMPARE(KeyCodeOfEvent(NativeKey(QEvent::KeyPress, kEvdevA, Qt::Key_A)), KeyCode{0x1E});
    QCOMPARE(KeyCodeOfEvent(NativeKey(QEvent::KeyPress, kEvdevRightCtrl, Qt::Key_Control)), key::kRightCtrl);
    QCOMPARE(KeyCodeOfEvent(NativeKey(QEvent::KeyRelease, kEvdevPrintScreen, Qt::Key_Print)),
             key::kPrintScreen);
    // No native scan code (a synthetic event): not a key of ours.
    QCOMPARE(KeyCodeOfEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"))),
             key::kNone);
    // This test decides between capturing and passing on: media keys must stay usable while a key
    // is being captured.
    QVERIFY(IsMediaKeyCode(KeyCodeOfEvent(NativeKey(QEvent::KeyPress, kEvdevMute))));
    QVERIFY(!IsMediaKeyCode(key::kRightCtrl));
  }

  void Sequences() {
    using E = QEvent;
    using D = CaptureDecision;
    struct Case {
      const char* name;
      std::vector<Step> steps;
    };
    std::vector<Case> cases;
    cases.push_back(
        Case{"letter press and release", std::vector<Step>{{E::KeyPress, kEvdevA, false, D::kCapture},
                                                           {E::KeyRelease, kEvdevA, false, D::kSwallow}}});
    cases.push_back(
        Case{"right ctrl", std::vector<Step>{{E::KeyPress, kEvdevRightCtrl, false, D::kCapture},
                                             {E::KeyRelease, kEvdevRightCtrl, false, D::kSwallow}}});
    // Print Screen may deliver no press at all, so a release of it that was not held counts as the
    // keystroke.
    cases.push_back(Case{"print screen, release only",
                         std::vector<Step>{{E::KeyRelease, kEvdevPrintScreen, false, D::kCapture}}});
    // Here the press has put the key in the held set, so the release is swallowed and does not
    // capture a second time.
    cases.push_back(Case{"print screen with its press is captured once",
                         std::vector<Step>{{E::KeyPress, kEvdevPrintScreen, false, D::kCapture},
                                           {E::KeyRelease, kEvdevPrintScreen, false, D::kSwallow}}});
    // Repeats that Qt does not flag: only the held set tells them apart.
    cases.push_back(
        Case{"held key repeating, unflagged", std::vector<Step>{{E::KeyPress, kEvdevA, false, D::kCapture},
                                                                {E::KeyPress, kEvdevA, false, D::kSwallow},
                                                                {E::KeyPress, kEvdevA, false, D::kSwallow},
                                                                {E::KeyRelease, kEvdevA, false, D::kSwallow},
                                                                {E::KeyPress, kEvdevA, false, D::kCapture}}});
    // X11 without detectable repeat: release + press pairs flagged as repeats.
    cases.push_back(Case{"held key repeating as release/press pairs",
                         std::vector<Step>{{E::KeyPress, kEvdevA, false, D::kCapture},
                                           {E::KeyRelease, kEvdevA, true, D::kSwallow},
                                           {E::KeyPress, kEvdevA, true, D::kSwallow},
                                           {E::KeyRelease, kEvdevA, false, D::kSwallow}}});
    cases.push_back(
        Case{"media keys pass on", std::vector<Step>{{E::KeyPress, kEvdevMute, false, D::kPassOn},
                                                     {E::KeyRelease, kEvdevMute, false, D::kPassOn},
                                                     {E::KeyPress, kEvdevVolumeUp, false, D::kPassOn}}});

    // Each case gets its own HeldKeys, since a key left down by one, such as A in the unflagged
    // repeat, would turn the next press of it into a repeat.
    for (const Case& c : cases) {
      HeldKeys held;
      int n = 0;
      for (const Step& step : c.steps) {
        const QKeyEvent event = NativeKey(step.type, step.evdev, Qt::Key_unknown, step.qtRepeat);
        const std::optional<KeyStroke> stroke = held.Take(event);
        // Take returns an optional, so this has to pass before the stroke is dereferenced below.
        QVERIFY2(stroke.has_value(), c.name);
        QVERIFY2(DecideCapture(*stroke) == step.expected,
                 qPrintable(QStringLiteral("%1, step %2").arg(c.name).arg(n)));
        // Counts from 0, so the failure message names the index into steps.
        ++n;
      }
    }
  }

  void FocusLossForgetsHeldKeys() {
    HeldKeys held;
    QVERIFY(held.Take(0x1E, true).has_value());
    QVERIFY(held.IsHeld(0x1E));
    held.Clear();
    // Without Clear this second press would be swallowed as a repeat, because no release of 0x1E
    // was seen. A window that loses the focus may miss that release.
    QVERIFY(DecideCapture(*held.Take(0x1E, true)) == CaptureDecision::kCapture);
  }

  void GrabDoesNothingWithoutX11() {
    QWidget window;
    KeyboardGrab grab;
    grab.Start(&window);
    // Start must leave its own state off and also not fall back on Qt's grabKeyboard, which would
    // show up as a keyboardGrabber.
    QCOMPARE(grab.Grabbing(), false);
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
  }
};

}  // namespace
}  // namespace tolvaren

// QTEST_MAIN supplies the application object that the QWidget in the grab test requires.
QTEST_MAIN(tolvaren::KeyCaptureTest)
#include "key_capture_test.moc"
