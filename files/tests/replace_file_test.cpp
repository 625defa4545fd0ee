// Replacing a file's contents over whatever the path names: a plain file, a
// symbolic link, a hard link, a FIFO, a folder.
#include "files/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/ini_file.h"
#include "files/tests/temp_dir.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class ReplaceFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ReplaceFileTest, APlainFileGetsTheNewContentsAndKeepsItsPermissions) {
  const fs::path file = dir_ / "a.ini";
  WriteBytes(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReplaceFileContents(file, "new"), ReplaceOutcome::Written);
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

TEST_F(ReplaceFileTest, ASymbolicLinkIsFollowedAndStaysALink) {
  fs::create_directory(dir_ / "real");
  const fs::path target = dir_ / "real" / "settings.ini";
  WriteBytes(target, "old");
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

}  // namespace
}  // namespace tolvaren
