// Replacing a file's contents over whatever the path names: a plain file, a
// symbolic link, a hard link, a FIFO, a folder.
#include "files/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "files/ini_file.h"
#include "files/tests/hostile_files.h"
#include "files/tests/temp_dir.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// GoogleTest builds a new fixture for each test, so the entry counts below cover just what that
// test made.
class ReplaceFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ReplaceFileTest, APlainFileGetsTheNewContentsAndKeepsItsPermissions) {
  const fs::path file = dir_ / "a.ini";
  WriteBytes(file, "old");
  // Mode 0640 differs from both 0600 and the common default 0644, so a new file would hardly get
  // it unless it was carried over from the old one.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReplaceFileContents(file, "new"), ReplaceOutcome::Written);
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // One entry means that no temporary file stayed beside the result.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

TEST_F(ReplaceFileTest, ASymbolicLinkIsFollowedAndStaysALink) {
  fs::create_directory(dir_ / "real");
  const fs::path target = dir_ / "real" / "settings.ini";
  WriteBytes(target, "old");
  // The link text is relative, so it has to be resolved from the folder of the link and not from
  // the working directory of the process.
  fs::create_symlink(fs::path("real") / "settings.ini", dir_ / "link.ini");
  EXPECT_EQ(ReplaceFileContents(dir_ / "link.ini", "new"), ReplaceOutcome::Written);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
  EXPECT_EQ(ReadBytes(target), "new");
  // A link to a file not there yet creates that file.
  fs::create_symlink(fs::path("real") / "later.ini", dir_ / "later.ini");
  EXPECT_EQ(ReplaceFileContents(dir_ / "later.ini", "x"), ReplaceOutcome::Written);
  EXPECT_TRUE(fs::is_symlink(dir_ / "later.ini"));
  EXPECT_EQ(ReadBytes(dir_ / "real" / "later.ini"), "x");
}

TEST_F(ReplaceFileTest, AHardLinkKeepsTheOldContents) {
  const fs::path file = dir_ / "a.fwc";
  WriteBytes(file, "old");
  fs::create_hard_link(file, dir_ / "b.fwc");
  EXPECT_EQ(ReplaceFileContents(file, "new"), ReplaceOutcome::Written);
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(ReadBytes(dir_ / "b.fwc"), "old");  // the name got a new file; the old one was not written into
}

TEST_F(ReplaceFileTest, WhatIsNotAPlainFileIsLeftAlone) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The type that counts is that of the file at the end of the link, so this is refused like the
  // FIFO itself.
  fs::create_symlink("fifo", dir_ / "link-to-fifo");
  fs::create_directory(dir_ / "folder");
  for (const char* name : {"fifo", "link-to-fifo", "folder"}) {
    EXPECT_FALSE(ReplaceableTarget(dir_ / name)) << name;
    EXPECT_EQ(ReplaceFileContents(dir_ / name, "x"), ReplaceOutcome::NotAPlainFile) << name;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_FALSE(ReplaceableTarget("/dev/null"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 3);  // no temporary left

  // The INI writer goes the same way.
  IniDocument document;
  ASSERT_TRUE(document.Set("S", "K", "v"));
  EXPECT_FALSE(document.Save(fifo));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// Directory iteration has no defined order, so the names are sorted to make lists comparable.
// Names with a leading dot are included, which lets the tests see leftover temporaries.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ReplaceFileTest, TemporariesOfKilledSavesAreRemovedAtTheNextSaveOnceTheyAreAMinuteOld) {
  const std::string stale = ".settings.ini.tolvaren-tmp-0123456789abcdef";
  const std::string young = ".settings.ini.tolvaren-tmp-fedcba9876543210";
  // Belongs to a different file than the one saved below: the clean-up covers the whole folder,
  // not just leftovers of the same name.
  const std::string staleOfAnother = ".library.fwc.tolvaren-tmp-00000000ffffffff";
  // Old, but not of the temporary pattern: the user's own files.
  const std::string usersOwn[] = {".settings.ini.tolvaren-tmp-0123", "settings.ini.tolvaren-tmp-0123456789abcdef",
                                  ".settings.ini.tmp-0123456789abcdef"};
  // Twice the one-minute limit, so that small timing differences do not matter.
  const auto twoMinutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const std::string& name : {stale, staleOfAnother}) {
    WriteBytes(dir_ / name, "half");
    // The time is set after writing, because writing would make the file new again.
    fs::last_write_time(dir_ / name, twoMinutesAgo);
  }
  // These names just miss the pattern: the first has 4 hex digits instead of 16, the second lacks
  // the leading dot, the third lacks "tolvaren-". They are as old as the stale ones, so only the
  // name can spare them.
  for (const std::string& name : usersOwn) {
    WriteBytes(dir_ / name, "mine");
    fs::last_write_time(dir_ / name, twoMinutesAgo);
  }
  WriteBytes(dir_ / young, "under way");  // another process's save, still going on

  EXPECT_EQ(ReplaceFileContents(dir_ / "settings.ini", "new"), ReplaceOutcome::Written);
  // The two stale temporaries are gone; the young one stays although its name matches, as its age
  // is the only sign that its save may still be running.
  std::vector<std::string> expected{usersOwn[0], usersOwn[1], usersOwn[2], young, "settings.ini"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(dir_.Path()), expected);
  EXPECT_TRUE(IsReplacementTemporaryName(stale));
  EXPECT_FALSE(IsReplacementTemporaryName(usersOwn[0]));
}

TEST(ReplaceFileUnprivileged, AFileTheUserMayNotWriteIsRefusedAndKept) {
  // Stands before TempDir so that, when started as root, the child running as nobody creates and
  // owns the folder. The macro can return from or skip the test, so it belongs directly in the
  // test body.
  TOLVAREN_CONTINUE_UNPRIVILEGED();
  TempDir dir;
  const fs::path file = dir / "backup.fwc";
  WriteBytes(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  // The folder is writable, so a rename over the file would go through: the refusal is the helper's.
  EXPECT_EQ(ReplaceFileContents(file, "new"), ReplaceOutcome::NotWritable);
  EXPECT_EQ(ReadBytes(file), "old");
  IniDocument document;
  ASSERT_TRUE(document.Set("S", "K", "v"));
  EXPECT_FALSE(document.Save(file));
  // Neither refused save may leave a temporary behind.
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"backup.fwc"});
}

TEST(ReplaceFileUnprivileged, AFolderTheUserMayNotWriteFailsAndLeavesTheOldFile) {
  TOLVAREN_CONTINUE_UNPRIVILEGED();
  TempDir dir;
  const fs::path file = dir / "backup.fwc";
  WriteBytes(file, "old");
  // Reading and searching stay allowed, so the old file can still be found and is itself writable.
  // What fails is creating the temporary beside it, hence Failed and not NotWritable.
  fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(ReplaceFileContents(file, "new"), ReplaceOutcome::Failed);
  EXPECT_EQ(ReplaceFileContents(dir / "fresh.fwc", "new"), ReplaceOutcome::Failed);
  // Write permission is given back so that the folder's contents can be deleted afterwards.
  fs::permissions(dir.Path(), fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(file), "old");
  // The second attempt must not have left an empty or partial fresh.fwc.
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"backup.fwc"});
}

}  // namespace
}  // namespace tolvaren
