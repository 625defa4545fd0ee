// Reading files that are not what they should be: the reader itself, and
// every text file the program reads through it (settings, language, skin),
// each read under a deadline so that a hang fails instead of blocking.
#include "files/safe_read.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/ini_file.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/skin.h"
#include "files/tests/app_fixture.h"
#include "files/tests/hostile_files.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::FinishesWithin;
using testing::HostileFile;
using testing::HostileFileName;
using testing::kHostileFilesForAnyUser;
using testing::kReadDeadline;
using testing::MakeHostileFile;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

FileReadFault ExpectedFault(HostileFile kind) {
  switch (kind) {
    case HostileFile::Fifo:
    case HostileFile::Folder:
    case HostileFile::SymlinkLoop: return FileReadFault::NotARegularFile;
    case HostileFile::Oversized: return FileReadFault::TooLarge;
    case HostileFile::Unreadable: return FileReadFault::PermissionDenied;
  }
  return FileReadFault::None;
}

// What a hostile file is afterwards must be what it was: a reader that
// refused it must not have replaced or emptied it.
void ExpectUnchanged(HostileFile kind, const fs::path& path, std::uintmax_t sizeLimit) {
  const fs::file_status status = fs::symlink_status(path);
  switch (kind) {
    case HostileFile::Fifo: EXPECT_TRUE(fs::is_fifo(status)) << path; break;
    case HostileFile::Folder: EXPECT_TRUE(fs::is_directory(status)) << path; break;
    case HostileFile::SymlinkLoop: EXPECT_TRUE(fs::is_symlink(status)) << path; break;
    case HostileFile::Oversized: EXPECT_EQ(fs::file_size(path), sizeLimit + 1) << path; break;
    case HostileFile::Unreadable: EXPECT_EQ(status.permissions() & fs::perms::all, fs::perms::none) << path; break;
  }
}

TEST(SafeReadTest, ARegularFileUpToTheLimitIsReadWhole) {
  TempDir dir;
  WriteBytes(dir / "a.ini", "[S]\nK=v\n");
  const FileBytes read = ReadRegularFile(dir / "a.ini", 8);
  EXPECT_EQ(read.fault, FileReadFault::None);
  EXPECT_EQ(read.bytes, "[S]\nK=v\n");
  EXPECT_EQ(ReadRegularFile(dir / "a.ini", 7).fault, FileReadFault::TooLarge);
  EXPECT_EQ(ReadRegularFile(dir / "absent.ini", 8).fault, FileReadFault::NotFound);
  EXPECT_EQ(ReadRegularFile(dir / "absent" / "a.ini", 8).fault, FileReadFault::NotFound);
  EXPECT_EQ(ReadRegularFile(dir / "a.ini" / "below", 8).fault, FileReadFault::NotFound);

  fs::create_symlink("a.ini", dir / "link.ini");  // a link to a regular file is read through
  EXPECT_EQ(ReadRegularFile(dir / "link.ini", 8).bytes, "[S]\nK=v\n");
  EXPECT_EQ(ReadRegularFile("/dev/zero", kTextFileSizeLimit).fault, FileReadFault::NotARegularFile);
}

TEST(SafeReadTest, TheReaderStopsWhereAskedAndAtTheSizeItOpened) {
  TempDir dir;
  WriteBytes(dir / "f", "0123456789");
  RegularFileReader reader(dir / "f", 100);
  ASSERT_EQ(reader.Fault(), FileReadFault::None);
  EXPECT_EQ(reader.Size(), 10u);
  std::string out;
  ASSERT_TRUE(reader.ReadUpTo(4, out));
  EXPECT_EQ(out, "0123");
  // Bytes added after the open are not read: the limit was checked on the size at the open.
  std::ofstream(dir / "f", std::ios::app) << "abcdef";
  ASSERT_TRUE(reader.ReadUpTo(std::uintmax_t{1} << 40, out));
  EXPECT_EQ(out, "0123456789");
}

class HostileFileRead : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileFileRead, IsRefusedAtOnceWithItsReason) {
  TempDir dir;
  const fs::path path = dir / "file";
  MakeHostileFile(GetParam(), path, "[S]\nK=v\n", 64);
  auto fault = std::make_shared<FileReadFault>(FileReadFault::None);
  ASSERT_TRUE(FinishesWithin(kReadDeadline, [path, fault] { *fault = ReadRegularFile(path, 64).fault; }))
      << HostileFileName(GetParam()) << " kept the read waiting";
  EXPECT_EQ(*fault, ExpectedFault(GetParam())) << HostileFileName(GetParam());
  ExpectUnchanged(GetParam(), path, 64);
}

INSTANTIATE_TEST_SUITE_P(AnyUser, HostileFileRead, ::testing::ValuesIn(kHostileFilesForAnyUser),
                         testing::HostileFileTestName);

TEST(HostileFileReadUnprivileged, AnUnreadableFileIsRefusedAsNotPermitted) {
  TOLVAREN_CONTINUE_UNPRIVILEGED();
  TempDir dir;
  MakeHostileFile(HostileFile::Unreadable, dir / "file", "[S]\nK=v\n", 64);
  EXPECT_EQ(ReadRegularFile(dir / "file", 64).fault, FileReadFault::PermissionDenied);
}

// Each text file the program reads, with the call that reads it and the
// fallback that call gives when the file cannot be read.
struct TextFileReader {
  const char* name;
  std::function<fs::path()> path;
  std::function<bool()> readGivesFallback;
  std::function<bool()> write;  // a change that would replace the file; nothing when it has none
};

std::vector<TextFileReader> TextFileReaders() {
  return {
      {"the product settings", [] { return ProductSettingsPath(); },
       [] { return !ReadLanguageSetting().has_value(); }, [] { return WriteLanguageSetting(1033); }},
      {"the application settings", [] { return AppProfileSettingsPath(); },
       [] { return GetAppProfileString("Settings", "Profile0", "fallback") == "fallback"; },
       [] { return WriteAppProfileString("Settings", "Profile0", "x"); }},
      {"the user settings", [] { return UserSettingsPath(); }, [] { return !ReadLightingSwitchSetting(); },
       [] { return WriteLightingSwitchSetting(true); }},
      {"the language file", [] { return LanguageFilePath(kEnglishUs); },
       [] { return GetLangText("MAIN_CAPTION", 0) == kMissingText; }, nullptr},
      {"a skin file", [] { return SkinFile("Main.ini"); },
       [] { return ReadSkinRect(SkinFile("Main.ini"), "MAIN", "OK") == ParseSkinRect(kSkinGeometryDefault); },
       nullptr},
  };
}

// Valid contents for every reader above, so that a refusal is the file's
// kind or size and not its contents.
constexpr std::string_view kValidText =
    "[Q318-RGB_ZM-2675-C]\nLANGUAGE=1033\n[Settings]\nProfile0=stored\n[KEYCOLOR]\nDengCheck=1\n"
    "[TEXT]\nMAIN_CAPTION=Keyboard settings\n[MAIN]\nOK=5,6,7,8\n";

class HostileTextFile : public testing::AppFixture {
 protected:
  void CheckEveryReader(HostileFile kind) {
    for (const TextFileReader& reader : TextFileReaders()) {
      SCOPED_TRACE(std::string(reader.name) + " is " + HostileFileName(kind));
      const fs::path path = reader.path();
      fs::create_directories(path.parent_path());
      // The same contents as a regular file are read: the fallback would mean nothing otherwise.
      WriteBytes(path, kValidText);
      ASSERT_FALSE(reader.readGivesFallback()) << "valid contents were not read";
      fs::remove(path);
      MakeHostileFile(kind, path, std::string(kValidText), kTextFileSizeLimit);
      auto fellBack = std::make_shared<bool>(false);
      auto written = std::make_shared<bool>(false);
      const auto read = reader.readGivesFallback;
      const auto write = reader.write;
      ASSERT_TRUE(FinishesWithin(kReadDeadline, [=] {
        *fellBack = read();
        *written = write && write();
      })) << "the program waited on it";
      EXPECT_TRUE(*fellBack);
      EXPECT_FALSE(*written) << "a file that could not be read was replaced";
      ExpectUnchanged(kind, path, kTextFileSizeLimit);
      fs::remove_all(path);
      fs::remove(path.string() + ".loop");
    }
  }
};

TEST_F(HostileTextFile, EveryTextFileFallsBackWithoutWaitingOrReplacingIt) {
  for (const HostileFile kind : kHostileFilesForAnyUser) CheckEveryReader(kind);
}

TEST_F(HostileTextFile, AnUnreadableTextFileFallsBackAndIsKept) {
  TOLVAREN_CONTINUE_UNPRIVILEGED();
  CheckEveryReader(HostileFile::Unreadable);
}

}  // namespace
}  // namespace tolvaren
