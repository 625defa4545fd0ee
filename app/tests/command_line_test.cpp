// The desktop program's command line.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/command_line.h"

using namespace tolvaren;

namespace {
// The list starts with the first real argument; no program name is put in front.
CommandLine Parse(const QStringList& args) {
  std::vector<std::string> list;
  for (const QString& arg : args) list.push_back(arg.toStdString());
  return ParseCommandLine(list);
}
}  // namespace

// The switches and simulate tests run once for each row of their _data function; the other tests
// hold their inputs themselves.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // The slash forms match in any letter case, the dash forms do not: "/KILL" counts, "--START" in
  // the last row does not.
  void switches_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("kill");
    QTest::newRow("none") << QStringList{} << false << false;
    QTest::newRow("/Start") << QStringList{"/Start"} << true << false;
    QTest::newRow("/start lower case") << QStringList{"/start"} << true << false;
    QTest::newRow("/KILL upper case") << QStringList{"/KILL"} << false << true;
    QTest::newRow("/kIlL mixed") << QStringList{"/kIlL"} << false << true;
    QTest::newRow("--start") << QStringList{"--start"} << true << false;
    QTest::newRow("--kill") << QStringList{"--kill"} << false << true;
    QTest::newRow("both, any order") << QStringList{"/Kill", "/Start"} << true << true;
    QTest::newRow("other arguments are ignored") << QStringList{"/Open", "file.fwc", "-x", "/Start"} << true << false;
    // Only the exact spellings count.
    QTest::newRow("no prefix match") << QStringList{"/Started", "/Kil", "--START"} << false << false;
  }
  void switches() {
    QFETCH(QStringList, args);
    QFETCH(bool, start);
    QFETCH(bool, kill);
    const CommandLine line = Parse(args);
    QCOMPARE(line.start, start);
    QCOMPARE(line.kill, kill);
    // Holds for the rows with unknown words too: an argument that is not understood is no error.
    QVERIFY(line.error.empty());
  }

  // Recognised switches are left out and the rest keep their order, so a misspelt option such as
  // "--simulte" can still be reported.
  void ignoredArgumentsAreKept() {
    const CommandLine line = Parse({"/Open", "--simulte", "/Start"});
    QCOMPARE(line.ignored, (std::vector<std::string>{"/Open", "--simulte"}));
  }

  void simulate_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("stateFile");
    QTest::newRow("plain") << QStringList{"--simulate"} << true << QString();
    QTest::newRow("with a state file") << QStringList{"--simulate=/tmp/kb.state"} << true << "/tmp/kb.state";
    // The state file is only ever given with '=': a following word is an argument of its own.
    QTest::newRow("separate word") << QStringList{"--simulate", "kb.state"} << true << QString();
    QTest::newRow("absent") << QStringList{"/Start"} << false << QString();
  }
  void simulate() {
    QFETCH(QStringList, args);
    QFETCH(bool, simulate);
    QFETCH(QString, stateFile);
    const CommandLine line = Parse(args);
    QCOMPARE(line.simulate, simulate);
    // A null QString compares equal to an empty one, so QString() in the rows means that no state
    // file was given.
    QCOMPARE(QString::fromStdString(line.stateFile), stateFile);
  }

  // An existing file is the profile file to offer (the first one, made
  // absolute); a name of no file stays an ignored argument.
  void profileFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath("first.fwc"), second = folder.filePath("second.fwc");
    for (const QString& path : {first, second}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Of the five arguments, /Start is a switch and the first file becomes the profile file. The
    // other three are ignored: the second file, the missing one and the folder, which exists but
    // is not a file.
    const CommandLine line = Parse({"/Start", first, second, folder.filePath("missing.fwc"), folder.path()});
    QVERIFY(line.start);
    QCOMPARE(QString::fromStdString(line.profileFile), first);
    QCOMPARE(line.ignored.size(), std::size_t{3});
    // The relative names below are looked up from the current folder, so it has to change before
    // they are parsed. It stays changed for the tests that run afterwards.
    QVERIFY(QDir::setCurrent(folder.path()));
    QCOMPARE(QString::fromStdString(Parse({"second.fwc"}).profileFile), second);
    QVERIFY(Parse({"missing.fwc"}).profileFile.empty());
  }

  void informationOptions() {
    QVERIFY(Parse({"--help"}).help);
    QVERIFY(Parse({"-h"}).help);
    QVERIFY(Parse({"--version"}).version);
    QVERIFY(!Parse({"/Start"}).help);
    const std::string usage = UsageText("tolvaren");
    for (const char* mentioned : {"/Start", "/Kill", "--simulate", "--help", "--version"}) {
      QVERIFY2(usage.find(mentioned) != std::string::npos, mentioned);
    }
  }

  // Unlike --simulate, --show-skin takes its value either as the next word or after '='. The value
  // is passed on whole, colon included.
  void skinViewerOptions() {
    const CommandLine spaced = Parse({"--show-skin", "main", "--screenshot", "out.png"});
    QCOMPARE(spaced.showSkin, std::string("main"));
    QCOMPARE(spaced.screenshot, std::string("out.png"));
    QCOMPARE(Parse({"--show-skin=composite:macro"}).showSkin, std::string("composite:macro"));
    // With no word left to take as the value, the parser reports an error and does not just ignore
    // the option.
    const CommandLine missing = Parse({"--show-skin"});
    QVERIFY(!missing.error.empty());
  }
};

// The guiless main makes a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
