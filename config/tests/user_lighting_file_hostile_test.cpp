// A user lighting file that is not a file, too large or unreadable: read as
// the defaults at once, and never replaced by a write.
#include <gtest/gtest.h>

#include <memory>

#include "config/user_lighting_file.h"
#include "files/safe_read.h"
#include "files/tests/hostile_files.h"
#include "files/tests/temp_dir.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::FinishesWithin;
using testing::HostileFile;
using testing::HostileFileName;
using testing::kReadDeadline;
using testing::MakeHostileFile;
using testing::TempDir;

void CheckRefused(HostileFile kind) {
  TempDir dir;
  const fs::path path = dir / "UserDengColor_0.userd";
  MakeHostileFile(kind, path, "[PRESENTMODE]\nmode=7\n", kTextFileSizeLimit);
  auto file = std::make_shared<UserLightingFile>(path);
  auto loaded = std::make_shared<bool>(true);
  auto written = std::make_shared<bool>(true);
  ASSERT_TRUE(FinishesWithin(kReadDeadline, [=] {
    *loaded = file->Load();
    *written = file->WritePresentMode(3);
  })) << HostileFileName(kind) << " kept the lighting file's reader waiting";
  EXPECT_FALSE(*loaded) << HostileFileName(kind);
  EXPECT_FALSE(*written) << "a lighting file that could not be read was replaced";
  EXPECT_EQ(file->PresentMode(), 3);  // the change holds in memory for this run
  const fs::file_status status = fs::symlink_status(path);
  EXPECT_TRUE(kind != HostileFile::Fifo || fs::is_fifo(status));
  EXPECT_TRUE(kind != HostileFile::Folder || fs::is_directory(status));
  EXPECT_TRUE(kind != HostileFile::SymlinkLoop || fs::is_symlink(status));
  EXPECT_TRUE(kind != HostileFile::Oversized || fs::file_size(path) == kTextFileSizeLimit + 1);
  EXPECT_TRUE(kind != HostileFile::Unreadable || (status.permissions() & fs::perms::all) == fs::perms::none);
}

class HostileUserLightingFile : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileUserLightingFile, ReadsAsDefaultsAtOnceAndIsKept) { CheckRefused(GetParam()); }

INSTANTIATE_TEST_SUITE_P(AnyUser, HostileUserLightingFile, ::testing::ValuesIn(testing::kHostileFilesForAnyUser),
                         testing::HostileFileTestName);

TEST(HostileUserLightingFileUnprivileged, AnUnreadableFileReadsAsDefaultsAndIsKept) {
  TOLVAREN_CONTINUE_UNPRIVILEGED();
  CheckRefused(HostileFile::Unreadable);
}

}  // namespace
}  // namespace tolvaren
