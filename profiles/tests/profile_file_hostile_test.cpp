// Profile files that are not files, or far too large: refused at once by
// the check before a restore and by the loader, with the image untouched.
#include <gtest/gtest.h>

#include <memory>

#include "files/safe_read.h"
#include "files/tests/hostile_files.h"
#include "files/tests/app_fixture.h"
#include "files/tests/temp_dir.h"
#include "profiles/factory_copy.h"
#include "profiles/profile_file.h"
#include "profiles/tests/profile_test_support.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FinishesWithin;
using testing::HostileFile;
using testing::HostileFileName;
using testing::kReadDeadline;
using testing::MakeHostileFile;
using testing::Put32;
using testing::TempDir;
using testing::WriteAll;

constexpr std::uint32_t kMarkValue = 0x5A5A;

ProfileCheck ExpectedCheck(HostileFile kind) {
  return kind == HostileFile::Oversized ? ProfileCheck::TooLarge : ProfileCheck::CannotOpen;
}

void CheckRefused(HostileFile kind) {
  TempDir dir;
  const fs::path path = dir / "profile.fwc";
  const Bytes valid = EmptyProfileBytes();
  MakeHostileFile(kind, path, std::string(valid.begin(), valid.end()), kProfileFileSizeLimit);
  auto check = std::make_shared<ProfileCheck>(ProfileCheck::Valid);
  auto load = std::make_shared<ProfileLoad>(ProfileLoad::Ok);
  auto image = std::make_shared<ConfigImage>();
  image->keys[0].value = kMarkValue;
  ASSERT_TRUE(FinishesWithin(kReadDeadline, [=] {
    *check = ValidateProfileFile(path);
    *load = LoadProfileFile(path, *image);
  })) << HostileFileName(kind) << " kept the profile file's reader waiting";
  EXPECT_EQ(*check, ExpectedCheck(kind)) << HostileFileName(kind);
  EXPECT_EQ(*load, ProfileLoad::CannotRead) << HostileFileName(kind);
  EXPECT_EQ(image->keys[0].value, kMarkValue) << "a refused file changed the image";
  EXPECT_FALSE(ReadFileBytes(path, kProfileFileSizeLimit)) << HostileFileName(kind);
}

class HostileProfileFile : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileProfileFile, IsRefusedAtOnceAndLeavesTheImage) { CheckRefused(GetParam()); }

INSTANTIATE_TEST_SUITE_P(AnyUser, HostileProfileFile, ::testing::ValuesIn(testing::kHostileFilesForAnyUser),
                         testing::HostileFileTestName);

TEST(HostileProfileFileUnprivileged, AnUnreadableFileIsRefused) {
  TOLVAREN_CONTINUE_UNPRIVILEGED();
  CheckRefused(HostileFile::Unreadable);
}

TEST(HostileProfileFileHeader, AHeaderClaimingAFourGigabyteTextAreaReadsNoMoreThanTheFileHolds) {
  TempDir dir;
  Bytes bytes = EmptyProfileBytes();
  Put32(bytes, 16, 0xFFFFFF00u);  // the text area's size
  const fs::path small = dir / "small.fwc";
  WriteAll(small, bytes);
  auto image = std::make_shared<ConfigImage>();
  auto load = std::make_shared<ProfileLoad>(ProfileLoad::CannotRead);
  ASSERT_TRUE(FinishesWithin(kReadDeadline, [=] { *load = LoadProfileFile(small, *image); }));
  EXPECT_EQ(*load, ProfileLoad::Ok);  // the area is what the file holds: none

  // The same header in a file as large as it claims (sparse) is refused by its size, unread.
  const fs::path large = dir / "large.fwc";
  WriteAll(large, bytes);
  fs::resize_file(large, std::uintmax_t{1} << 32);
  ASSERT_TRUE(FinishesWithin(kReadDeadline, [=] { *load = LoadProfileFile(large, *image); }));
  EXPECT_EQ(*load, ProfileLoad::CannotRead);
  EXPECT_EQ(ValidateProfileFile(large), ProfileCheck::TooLarge);
}

class HostileFactoryCopy : public tolvaren::testing::AppFixture {};

// The factory copy is written once, where nothing is: whatever is under its name is kept as it is.
TEST_F(HostileFactoryCopy, WhateverIsUnderTheNameIsKept) {
  fs::create_directories(FactoryCopyPath().parent_path());
  for (const HostileFile kind : testing::kHostileFilesForAnyUser) {
    SCOPED_TRACE(HostileFileName(kind));
    const Bytes valid = EmptyProfileBytes();
    MakeHostileFile(kind, FactoryCopyPath(), std::string(valid.begin(), valid.end()), kProfileFileSizeLimit);
    const fs::file_status before = fs::symlink_status(FactoryCopyPath());
    auto kept = std::make_shared<FactoryCopy>(FactoryCopy::Written);
    ASSERT_TRUE(FinishesWithin(kReadDeadline, [kept] { *kept = KeepFactoryCopy(ConfigImage{}); }));
    EXPECT_EQ(*kept, FactoryCopy::AlreadyKept);
    EXPECT_EQ(fs::symlink_status(FactoryCopyPath()).type(), before.type());
    fs::remove_all(FactoryCopyPath());
    fs::remove(FactoryCopyPath().string() + ".loop");
  }
}

}  // namespace
}  // namespace tolvaren
