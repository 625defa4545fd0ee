// The main window's life against the simulated keyboard: start-up, the first
// connection, the Open command, the keyboard going away, tray icons, the tray
// menu and the exit procedure. Offscreen, with the notification area's
// presence decided by the test.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "app/tests/program_fixture.h"
#include "app/tolvaren_app.h"
#include "app/tolvaren_dlg.h"
#include "device/sim/simulated_keyboard.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/text_keys.h"
#include "ui/control_ids.h"
#include "ui/menu_resources.h"
#include "ui/png_button.h"
#include "ui/tests/cut_text.h"

using namespace tolvaren;
using tolvaren::testing::kPatienceMs;
using tolvaren::testing::Program;
namespace fs = std::filesystem;

enum class PictureStart { InTheTray, AtTheFirstConnection };
Q_DECLARE_METATYPE(PictureStart)

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folders_.emplace();
  }
  void cleanup() { folders_.reset(); }

  void windowOpensAtTheFirstConnection() {
    Program program(false, true);
    QVERIFY(program.Start());
    QVERIFY(program.dialog->Tray().Icon().IsCreated());
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    QVERIFY(program.dialog->Initialised());
    QCOMPARE(program.dialog->Tray().CurrentIcon(), int(kTrayIconPresent));
    QVERIFY(program.Boxes().isEmpty());
    // Nothing to apply yet.
    QVERIFY(program.dialog->Control(kIdApply));
    QVERIFY(!program.dialog->Control(kIdApply)->isEnabled());
    program.dialog->Configuration().SetConfigurationChanged(true);
    QVERIFY(program.dialog->Control(kIdApply)->isEnabled());
    // The connection staged the keyboard's configuration.
    QVERIFY(fs::exists(SlotPath(0)));
  }

  void startSwitchKeepsTheWindowInTheTray() {
    Program program(true, true);
    QVERIFY(program.Start());
    QTRY_COMPARE_WITH_TIMEOUT(program.dialog->Tray().CurrentIcon(), int(kTrayIconPresent), kPatienceMs);
    QTRY_VERIFY(fs::exists(SlotPath(0)));
    QTest::qWait(300);
    QVERIFY(program.dialog->Initialised());
    QVERIFY(!program.dialog->isVisible());
    // The Open command brings it up.
    program.dialog->OpenCommand();
    QVERIFY(program.dialog->isVisible());
    QVERIFY(program.Boxes().isEmpty());
  }

  // The window's pictures are decoded when it is first shown: a start in the
  // tray holds none until the window is opened. Whichever way it comes, the
  // shown window draws the right faces.
  void inTheTrayTheWindowHoldsNoPictures_data() {
    QTest::addColumn<PictureStart>("start");
    QTest::newRow("in the tray") << PictureStart::InTheTray;
    QTest::newRow("at the first connection") << PictureStart::AtTheFirstConnection;
  }
  void inTheTrayTheWindowHoldsNoPictures() {
    QFETCH(PictureStart, start);
    Program program(start == PictureStart::InTheTray, true);
    QVERIFY(program.Start());
    QVERIFY(!program.dialog->PicturesLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(program.dialog->Tray().CurrentIcon(), int(kTrayIconPresent), kPatienceMs);
    if (start == PictureStart::InTheTray) {
      QTest::qWait(100);
      QVERIFY(!program.dialog->PicturesLoaded());
      QVERIFY(!program.dialog->isVisible());
    }
    auto* ok = qobject_cast<CPngButton*>(program.dialog->Control(kIdOk));
    QVERIFY(ok);

    // Shown: the background, and the buttons' faces cut from the normal state picture.
    if (start == PictureStart::AtTheFirstConnection) QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    else program.dialog->OpenCommand();
    QVERIFY(program.dialog->isVisible());
    QVERIFY(program.dialog->PicturesLoaded());
    const QPoint bare(program.dialog->width() / 2, 3);
    QVERIFY(!program.dialog->childAt(bare));
    QCOMPARE(program.dialog->grab().toImage().pixel(bare), program.dialog->Background().pixel(bare));
    const auto sheet = [&](const char* key) {
      return QImage(program.dialog->SkinPath(program.dialog->SkinIni().GetString("SCREEN", key, "").c_str()));
    };
    const QImage normal = sheet("Normal");
    QVERIFY(!normal.isNull());
    const QPoint corner(2, 2);  // clear of a caption
    const QPoint face = ok->FaceOffset() - QPoint(1, 1) + corner;
    QCOMPARE(ok->grab().toImage().pixel(corner), normal.pixel(face));

    // The hover and pressed faces come later, yet are there the moment the
    // pointer brings them up.
    const QImage hover = sheet("Over");
    const QImage pressed = sheet("Down");
    QVERIFY(hover.pixel(face) != normal.pixel(face) && pressed.pixel(face) != hover.pixel(face));
    QEnterEvent enter(QPointF(corner), ok->mapToGlobal(QPointF(corner)), ok->mapToGlobal(QPointF(corner)));
    QApplication::sendEvent(ok, &enter);
    QCOMPARE(ok->grab().toImage().pixel(corner), hover.pixel(face));
    QTest::mousePress(ok, Qt::LeftButton, {}, corner);
    QCOMPARE(ok->grab().toImage().pixel(corner), pressed.pixel(face));
    QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(-4, -4));  // off the button: no click
  }

  // The first frame shows disabled and extra faces; one it did not show is
  // there the moment the window repaints with it.
  void facesTheFirstFrameDidNotShowAreThereWhenShown() {
    Program program(false, true);
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    const auto sheet = [&](const char* key) {
      return QImage(program.dialog->SkinPath(program.dialog->SkinIni().GetString("SCREEN", key, "").c_str()));
    };
    const QImage normal = sheet("Normal"), disabled = sheet("Disable"), extra = sheet("Extra");
    const QPoint corner(2, 2);  // clear of a caption
    // What the window's painting put on the screen at the control's corner,
    // and what the named picture holds at its face's corner.
    const auto onScreen = [&](int id) {
      const QImage shot = program.dialog->screen()->grabWindow(program.dialog->winId()).toImage();
      return shot.pixel(program.dialog->Control(id)->geometry().topLeft() + corner);
    };
    const auto face = [&](const QImage& picture, int id) {
      return picture.pixel(qobject_cast<CPngButton*>(program.dialog->Control(id))->FaceRect().topLeft() + corner);
    };
    for (int id : {kIdApply, kIdOnboardProfile1, kIdReportRate1, kIdReportRate2})
      QVERIFY(qobject_cast<CPngButton*>(program.dialog->Control(id)));
    QVERIFY(face(normal, kIdApply) != face(disabled, kIdApply));
    for (int id : {kIdOnboardProfile1, kIdReportRate1, kIdReportRate2}) QVERIFY(face(normal, id) != face(extra, id));

    // Apply disabled, the first profile and report rate chosen: what the
    // first frame shows, or a frame soon after it once the keyboard's state
    // is in.
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(kIdApply), face(disabled, kIdApply), kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(kIdOnboardProfile1), face(extra, kIdOnboardProfile1), kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(kIdReportRate1), face(extra, kIdReportRate1), kPatienceMs);
    QCOMPARE(onScreen(kIdReportRate2), face(normal, kIdReportRate2));

    // Another report rate: its button shows the extra face.
    qobject_cast<CPngButton*>(program.dialog->Control(kIdReportRate2))->click();
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(kIdReportRate2), face(extra, kIdReportRate2), kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(kIdReportRate1), face(normal, kIdReportRate1), kPatienceMs);
  }

  // The tray icon, with its popup, is in the notification area from the
  // start, whether the window comes or not.
  void trayIconIsAddedAtTheStart_data() {
    QTest::addColumn<bool>("startSwitch");
    QTest::addColumn<bool>("plugged");
    QTest::newRow("in the tray") << true << true;
    QTest::newRow("window") << false << true;
    QTest::newRow("no keyboard, no window") << false << false;
  }
  void trayIconIsAddedAtTheStart() {
    QFETCH(bool, startSwitch);
    QFETCH(bool, plugged);
    Program program(startSwitch, plugged);
    QVERIFY(program.Start());
    const CTrayIcon& tray = program.dialog->Tray().Icon();
    QVERIFY(tray.IsCreated());
    QVERIFY(tray.IsShown());
    QMenu* popup = program.dialog->Tray().Icon().PreparedMenu();
    QVERIFY(popup);
    QCOMPARE(popup->actions().size(), 3);
    if (!startSwitch && plugged) QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    QTest::qWait(100);
    QCOMPARE(program.dialog->isVisible(), !startSwitch && plugged);
    QVERIFY(tray.IsShown());
  }

  // The decoded-picture cache of earlier versions is removed at the start,
  // and the program's cache folder with it when nothing else is in it.
  void oldDecodedPicturesAreRemoved() {
    QTemporaryDir cache;
    const QByteArray kept = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const QString pictures = cache.filePath("tolvaren/pictures");
    const auto fill = [&](const QString& file) {
      QVERIFY(QDir().mkpath(QFileInfo(file).path()));
      QFile entry(file);
      QVERIFY(entry.open(QIODevice::WriteOnly));
      entry.write("pixels");
    };
    fill(pictures + "/0123.pixels");
    fill(cache.filePath("tolvaren/other"));
    RemoveOldDecodedPictures();
    QVERIFY(!QFileInfo::exists(pictures));
    QVERIFY(QFileInfo::exists(cache.filePath("tolvaren/other")));
    QVERIFY(QFile::remove(cache.filePath("tolvaren/other")));
    fill(pictures + "/0123.pixels");
    RemoveOldDecodedPictures();
    QVERIFY(!QFileInfo::exists(cache.filePath("tolvaren")));
    RemoveOldDecodedPictures();  // nothing there: nothing happens
    QVERIFY(QFileInfo::exists(cache.path()));
    if (kept.isNull()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", kept);
  }

  void withoutKeyboardOpenShowsTheNoDevicePrompt() {
    Program program(false, false);
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.state.autoOpenDone.load(), kPatienceMs);
    QTest::qWait(100);
    QVERIFY(!program.dialog->isVisible());
    QCOMPARE(program.dialog->Tray().CurrentIcon(), int(kTrayIconAbsent));
    program.dialog->OpenCommand();
    QCOMPARE(program.Boxes(), QStringList{"MAIN_NO_DEVICE_PROMPT"});
    QVERIFY(!program.dialog->isVisible());
    // The box says the language file's text, with an empty caption.
    QMessageBox* box = program.dialog->OpenMessageBoxes().first();
    QCOMPARE(box->text(), QString::fromStdString(GetText(text::kNoKeyboardConnected, 0)));
    QVERIFY(box->windowTitle().isEmpty());
    box->close();

    // A keyboard plugged in later does not open the window by itself.
    program.keyboard->Plug();
    QTRY_COMPARE_WITH_TIMEOUT(program.dialog->Tray().CurrentIcon(), int(kTrayIconPresent), kPatienceMs);
    QTest::qWait(300);
    QVERIFY(!program.dialog->isVisible());
  }

  void keyboardGoingAwayClosesDialogsAndHides() {
    Program program(false, true);
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    auto* editor = new QDialog(program.dialog.get());
    QSignalSpy cancelled(editor, &QDialog::rejected);
    editor->show();
    program.keyboard->Unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!program.dialog->isVisible(), kPatienceMs);
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(!editor->isVisible());
    QTRY_COMPARE(program.dialog->Tray().CurrentIcon(), int(kTrayIconAbsent));
    QCOMPARE(program.state.activeProfile.Get(), ActiveProfileCache::kUnknown);
  }

  void keyboardEventsSwitchTheTrayIcon() {
    Program program(true, true);
    QVERIFY(program.Start());
    QTRY_COMPARE_WITH_TIMEOUT(program.dialog->Tray().CurrentIcon(), int(kTrayIconPresent), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(program.keyboard->ReaderCount(sim::SimInterface::ConsumerControl) > 0, kPatienceMs);
    program.keyboard->EmitConsumerEvent(0x1811);
    QTRY_COMPARE(program.dialog->Tray().CurrentIcon(), int(kTrayIconAlternate));
    program.keyboard->EmitConsumerEvent(0x1810);
    QTRY_COMPARE(program.dialog->Tray().CurrentIcon(), int(kTrayIconPresent));
  }

  void keyboardThatMayNotBeOpenedIsReportedOnce() {
    Program program(false, true);
    program.keyboard->SetOpenDenied(true);
    QVERIFY(program.Start());
    QTRY_COMPARE_WITH_TIMEOUT(program.Boxes(), QStringList{"MAIN_PERMISSION_PROMPT"}, kPatienceMs);
    // Further searches (one a second) say nothing more.
    QTest::qWait(2500);
    QCOMPARE(program.Boxes().size(), 1);
    QCOMPARE(program.dialog->Tray().CurrentIcon(), int(kTrayIconAbsent));
  }

  void trayMenuTakesTheLanguageTexts() {
    Program program(true, true);
    QVERIFY(program.Start());
    QMenu* popup = program.dialog->Tray().Icon().PreparedMenu();
    QVERIFY(popup);
    QCOMPARE(FindMenuItem(*popup, kCmdOpen)->text(), QString::fromStdString(GetText(text::kTrayMenuOpen, 0)));
    QCOMPARE(FindMenuItem(*popup, kCmdAbout)->text(), QString::fromStdString(GetText(text::kTrayMenuAbout, 0)));
    QCOMPARE(FindMenuItem(*popup, kCmdExit)->text(), QString::fromStdString(GetText(text::kTrayMenuExit, 0)));
    QCOMPARE(FindMenuItem(*popup, kCmdOpen)->text(), QStringLiteral("&Open"));
    QCOMPARE(popup->defaultAction(), FindMenuItem(*popup, kCmdOpen));
  }

  void windowSpeaksTheLanguageOfTheLocale_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("language");
    QTest::newRow("Lang0409") << QByteArray("C.UTF-8") << kEnglishUs;
    QTest::newRow("Lang0804") << QByteArray("zh_CN.UTF-8") << kChineseSimplified;
    QTest::newRow("Lang0407") << QByteArray("de_DE.UTF-8") << kGerman;
    QTest::newRow("Lang040C") << QByteArray("fr_FR.UTF-8") << kFrench;
    QTest::newRow("Lang0C0A") << QByteArray("es_ES.UTF-8") << kSpanish;
    QTest::newRow("Lang0411") << QByteArray("ja_JP.UTF-8") << kJapanese;
  }

  // A user who chose no language gets the locale's, without it being stored;
  // no one-line text or button caption of either page of the window is cut.
  void windowSpeaksTheLanguageOfTheLocale() {
    QFETCH(QByteArray, locale);
    QFETCH(int, language);
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", locale);
    const auto restore = qScopeGuard([&saved] { qputenv("LC_ALL", saved); });

    Program program(false, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    const int index = GetLanguageIndex();
    QCOMPARE(kSupportedLanguages[static_cast<std::size_t>(index)], language);
    QCOMPARE(ReadLanguageSetting(), std::optional<std::uint32_t>(0));
    QMenu* popup = program.dialog->Tray().Icon().PreparedMenu();
    QVERIFY(popup);
    QCOMPARE(FindMenuItem(*popup, kCmdOpen)->text(), QString::fromStdString(GetText(text::kTrayMenuOpen, index)));

    const auto expectNothingCut = [&program](const QString& where) {
      for (QWidget* widget : program.dialog->findChildren<QWidget*>()) {
        // A one-pixel control is the skin's way of leaving a control out.
        if (!widget->isVisible() || widget->isWindow() || widget->width() <= 1) continue;
        const QString cut = testing::CutText(*widget);
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: \"%2\" is cut").arg(where, cut)));
      }
    };
    expectNothingCut(QStringLiteral("key page"));
    if (QTest::currentTestFailed()) return;
    // Each lighting mode shows its own set of fields.
    QTest::mouseClick(program.dialog->Control(kIdLightingSwitch), Qt::LeftButton);
    QVERIFY(program.Settled());
    auto* modes = qobject_cast<QComboBox*>(program.dialog->Control(kIdModeList));
    QVERIFY(modes && modes->isVisible() && modes->count() > 1);
    for (int position = 0; position < modes->count(); ++position) {
      modes->setCurrentIndex(position);
      QVERIFY(program.Settled());
      expectNothingCut(modes->itemText(position));
      if (QTest::currentTestFailed()) return;
    }
  }

  void trayMenuShowsErrorForAMissingText() {
    // A language file without MENU_22.
    QTemporaryDir programDir;
    const fs::path shipped = ProgramFolder();
    fs::copy(shipped, programDir.path().toStdString(), fs::copy_options::recursive);
    const fs::path lang = fs::path(programDir.path().toStdString()) / "Lang0409.ini";
    std::ifstream in(lang);
    std::string content, line;
    while (std::getline(in, line)) {
      if (!line.starts_with("MENU_22=")) content += line + "\n";
    }
    in.close();
    std::ofstream(lang, std::ios::trunc) << content;
    AppPaths paths = GetAppPaths();
    paths.programDir = programDir.path().toStdString();
    SetAppPaths(paths);

    QMenu popup;
    popup.addAction("打开(&O)")->setData(kCmdOpen);
    popup.addAction("关于(&A)")->setData(kCmdAbout);
    popup.addAction("退出(&x)")->setData(kCmdExit);
    TranslateTrayMenu(popup, 0);
    QCOMPARE(FindMenuItem(popup, kCmdAbout)->text(), QStringLiteral("#Error"));
    QCOMPARE(FindMenuItem(popup, kCmdExit)->text(), QStringLiteral("E&xit"));
  }

  void languageFileThatCannotGiveTheTextsIsNamedAtStart_data() {
    QTest::addColumn<bool>("missing");
    QTest::newRow("missing") << true;
    QTest::newRow("lacking a text") << false;
  }

  // One message, in the program's own English, naming the file.
  void languageFileThatCannotGiveTheTextsIsNamedAtStart() {
    QFETCH(bool, missing);
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C.UTF-8");
    const auto restore = qScopeGuard([&saved] { qputenv("LC_ALL", saved); });
    // The shipped program folder, its English language file missing or without MENU_22.
    QTemporaryDir programDir;
    const fs::path folder = programDir.path().toStdString();
    for (const fs::directory_entry& entry : fs::directory_iterator(ProgramFolder())) {
      if (entry.path().filename() != "Lang0409.ini") fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    const fs::path lang = folder / "Lang0409.ini";
    if (!missing) {
      std::ifstream in(ProgramFolder() / "Lang0409.ini");
      std::string content, line;
      while (std::getline(in, line)) {
        if (!line.starts_with("MENU_22=")) content += line + "\n";
      }
      std::ofstream(lang) << content;
    }
    AppPaths paths = GetAppPaths();
    paths.programDir = folder;
    SetAppPaths(paths);

    Program program(true, false);
    QVERIFY(program.Start());
    QCOMPARE(program.Boxes(), QStringList{QStringLiteral("LANGUAGE_FILE_PROBLEM")});
    const QString shown = program.dialog->OpenMessageBoxes().constFirst()->text();
    QVERIFY2(shown.contains(QString::fromStdString(lang.string())), qPrintable(shown));
    QVERIFY2(shown.contains(missing ? QStringLiteral("is missing") : QStringLiteral("lacks 1 of the program's texts (the first is MENU_22)")),
             qPrintable(shown));
    // Once: a second look at the texts (a language change) says nothing more.
    program.dialog->OnLanguage(0);
    QTest::qWait(50);
    QCOMPARE(program.Boxes().size(), 1);
  }

  void doubleClickOnTheTrayIconIsTheOpenCommand() {
    Program program(true, false);
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.state.autoOpenDone.load(), kPatienceMs);
    program.dialog->Tray().Icon().OnTrayNotification(kTrayMenuId, QSystemTrayIcon::DoubleClick);
    QCOMPARE(program.Boxes(), QStringList{"MAIN_NO_DEVICE_PROMPT"});
  }

  void exitProcedureRunsInOrder() {
    Program program(false, true);
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    QStringList steps;
    auto* editor = new QDialog(program.dialog.get());
    editor->show();
    connect(editor, &QDialog::rejected, this, [&] {
      steps << "dialog closed";
      QVERIFY(program.dialog->isHidden());
      QVERIFY(program.dialog->Tray().Icon().IsCreated());
      QVERIFY(program.dialog->Session().DeviceThreadsRunning());
    });
    // The instance goes last, once the session has stopped: no new start
    // talks to the keyboard while a send may still be ending.
    program.dialog->SetInstanceRelease([&] {
      steps << "instance released";
      QVERIFY(!program.dialog->Tray().Icon().IsCreated());
      QVERIFY(!program.dialog->Session().DeviceThreadsRunning());
      QVERIFY(program.dialog->Session().Stopped());
    });
    QSignalSpy exited(program.dialog.get(), &CTolvarenDlg::exited);
    program.dialog->OnCommand(kCmdExit);
    QCOMPARE(steps, (QStringList{"dialog closed", "instance released"}));
    QCOMPARE(exited.size(), 1);
    QVERIFY(!program.dialog->Tray().Icon().IsCreated());
    QCOMPARE(program.dialog->Tray().CurrentIcon(), 0);
    QVERIFY(!program.dialog->Session().DeviceThreadsRunning());
    QVERIFY(!program.dialog->Configuration().ConfigurationChanged());
    QVERIFY(program.dialog->Configuration().Working()->macros.empty());
    // Requests still on their way find the program ending.
    program.dialog->OpenCommand();
    QVERIFY(program.dialog->isHidden());
    QVERIFY(program.Boxes().isEmpty());
    // A second exit does nothing.
    program.dialog->ExitProcedure();
    QCOMPARE(exited.size(), 1);
  }

  void windowButtonsHideOrEndTheProgram() {
    Program program(false, true);
    QVERIFY(program.Start());
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), kPatienceMs);
    QSignalSpy exited(program.dialog.get(), &CTolvarenDlg::exited);
    const auto click = [&](int id) {
      auto* button = qobject_cast<QAbstractButton*>(program.dialog->Control(id));
      QVERIFY(button);
      button->click();
    };
    // Cancel, and Escape, only hide.
    click(kIdCancel);
    QVERIFY(program.dialog->isHidden());
    program.dialog->OpenCommand();
    QTest::keyClick(program.dialog.get(), Qt::Key_Escape);
    QVERIFY(program.dialog->isVisible());
    QCOMPARE(exited.size(), 0);
    // The close button is the exit command.
    click(kIdClose);
    QCOMPARE(exited.size(), 1);
    QVERIFY(!program.dialog->Tray().Icon().IsCreated());
  }

  void withoutTrayTheWindowStaysReachable() {
    CTrayIcon::OverrideTrayAvailable(false);
    Program program(true, false);
    QVERIFY(program.Start());
    QTRY_VERIFY(program.dialog->Initialised());
    QVERIFY(program.dialog->isVisible());
    // Cancel and the keyboard's removal minimise instead of hiding.
    program.dialog->reject();
    QVERIFY(program.dialog->isVisible());
    QVERIFY(program.dialog->isMinimized());
    // Open brings it back, saying that no keyboard is there.
    program.dialog->OpenCommand();
    QVERIFY(!program.dialog->isMinimized());
    QCOMPARE(program.Boxes(), QStringList{"MAIN_NO_DEVICE_PROMPT"});
  }

  void agentIsStartedOnlyWhenItCanBeRun() {
    QTemporaryDir folder;
    const QString agent = folder.filePath(kAgentFileName);
    const QString ran = folder.filePath("ran");
    // Missing: nothing happens.
    QVERIFY(!StartAgent(folder.path()));
    // Present but not executable: not started.
    QFile script(agent);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(ran).toUtf8());
    script.close();
    QVERIFY(!StartAgent(folder.path()));
    // Executable: started, without arguments, in its own folder.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(StartAgent(folder.path()));
    QTRY_VERIFY(QFile::exists(ran));
  }

  void notificationAreaGoingAwayBringsTheWindowBack() {
    Program program(true, true);
    QVERIFY(program.Start());
    QTRY_VERIFY(program.dialog->Initialised());
    QVERIFY(program.dialog->isHidden());
    CTrayIcon::OverrideTrayAvailable(false);
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->isVisible(), 3 * CTrayIcon::kTrayWatchMs);
  }

 private:
  std::optional<testing::ScopedProgramFolders> folders_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
