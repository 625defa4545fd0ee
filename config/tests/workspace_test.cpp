// The workspace: locked access, the configuration-changed state and its
// observer, edits made while a send runs, and the lock order.
#include "config/workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace tolvaren {
namespace {

TEST(Workspace, HoldingTheHandleHoldsTheLock) {
  Workspace workspace;
  {
    const LockedImage working = workspace.Working();
    EXPECT_EQ(working->Record(0, 256).aux, 0x0301);  // starts as the empty configuration
    // Re-entrant on this thread, taken for any other.
    EXPECT_TRUE(workspace.WorkingLockAvailable());
    EXPECT_FALSE(std::async(std::launch::async, [&] { return workspace.WorkingLockAvailable(); }).get());
  }
  EXPECT_TRUE(std::async(std::launch::async, [&] { return workspace.WorkingLockAvailable(); }).get());
}

TEST(Workspace, ChangedStateIsToldOnEveryChangeInOrder) {
  Workspace workspace;
  std::vector<bool> told;
  workspace.SetChangedObserver([&](bool changed) { told.push_back(changed); });
  EXPECT_FALSE(workspace.ConfigurationChanged());
  workspace.MarkChanged();
  workspace.MarkChanged();  // no change of state: not told again
  workspace.SetConfigurationChanged(false);
  workspace.SetConfigurationChanged(false);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  workspace.SetChangedObserver({});
  workspace.MarkChanged();
  EXPECT_EQ(told.size(), 2u);
}

// A send clears the state only when nothing was edited since its snapshot.
TEST(Workspace, AnEditSinceTheSnapshotKeepsTheConfigurationChanged) {
  Workspace workspace;
  workspace.MarkChanged();
  const std::uint64_t snapshot = workspace.EditSerial();
  workspace.MarkChanged();  // edited while the send ran
  EXPECT_FALSE(workspace.ClearChangedSince(snapshot));
  EXPECT_TRUE(workspace.ConfigurationChanged());
  EXPECT_TRUE(workspace.ClearChangedSince(workspace.EditSerial()));
  EXPECT_FALSE(workspace.ConfigurationChanged());
}

TEST(Workspace, ChangesFromManyThreadsAreSafe) {
  Workspace workspace;
  std::atomic<int> notices{0};
  workspace.SetChangedObserver([&](bool) { ++notices; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) {
        if ((i + t) % 2) workspace.MarkChanged();
        else workspace.ClearChangedSince(workspace.EditSerial());
        workspace.Working()->keys[static_cast<std::size_t>(i)].value = static_cast<std::uint32_t>(t);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(workspace.EditSerial(), 2000u);
  EXPECT_GT(notices.load(), 0);
}

TEST(WorkspaceDeathTest, SentLockAfterWorkingLockEndsTheProgram) {
  Workspace workspace;
  // The right order, and SentLock again while both are held, are fine.
  {
    const LockedImage sent = workspace.Sent();
    const LockedImage working = workspace.Working();
    const LockedImage again = workspace.Sent();
  }
  EXPECT_DEATH(
      {
        const LockedImage working = workspace.Working();
        const LockedImage sent = workspace.Sent();
      },
      "SentLock taken while holding WorkingLock");
}

}  // namespace
}  // namespace tolvaren
