/*
 * Hands out locked access to two configuration images and tracks whether the working one has
 * unsent edits. Per-thread handle counts let a wrong lock order be caught before it blocks. The
 * changed state has its own mutex and an edit counter, which a caller reads first and later passes
 * to ClearChangedSince.
 */
#include "config/workspace.h"

#include <cstdio>
#include <cstdlib>

namespace tolvaren {
namespace {

// How many handles of each kind this thread holds (of any workspace).
thread_local int workingHeld = 0;
thread_local int sentHeld = 0;

[[noreturn]] void LockOrderViolated() {
  std::fputs("tolvaren: SentLock taken while holding WorkingLock\n", stderr);
  std::abort();
}

}  // namespace

LockedImage::LockedImage(std::recursive_mutex& lock, ConfigImage& image, Which which)
    : image_(&image), which_(which) {
  // Checked before locking, so a wrong order aborts instead of waiting.
  if (which_ == Which::Sent && workingHeld > 0 && sentHeld == 0) LockOrderViolated();
  lock_ = std::unique_lock(lock);
  // Counted only once the lock is held, so a throwing lock leaves the count right.
  ++(which_ == Which::Working ? workingHeld : sentHeld);
}

// The count is per thread, so a handle must be destroyed on the thread that made it.
LockedImage::~LockedImage() { --(which_ == Which::Working ? workingHeld : sentHeld); }

Workspace::Workspace() { ResetKeyTable(working_.keys); }

LockedImage Workspace::Working() { return LockedImage(workingLock_, working_, LockedImage::Which::Working); }

LockedImage Workspace::Sent() { return LockedImage(sentLock_, sent_, LockedImage::Which::Sent); }

bool Workspace::WorkingLockAvailable() {
  std::unique_lock lock(workingLock_, std::try_to_lock);
  return lock.owns_lock();
}

bool Workspace::ConfigurationChanged() const {
  const std::lock_guard lock(changedMutex_);
  return changed_;
}

void Workspace::SetConfigurationChanged(bool changed) {
  const std::lock_guard lock(changedMutex_);
  // Repeated edits count too: two marks give serial 2 but one notice.
  if (changed) ++editSerial_;
  if (changed_ == changed) return;
  changed_ = changed;
  if (observer_) observer_(changed);
}

std::uint64_t Workspace::EditSerial() const {
  const std::lock_guard lock(changedMutex_);
  return editSerial_;
}

bool Workspace::ClearChangedSince(std::uint64_t serial) {
  const std::lock_guard lock(changedMutex_);
  if (editSerial_ != serial) return false;
  if (changed_) {
    changed_ = false;
    if (observer_) observer_(false);
  }
  return true;
}

void Workspace::SetChangedObserver(ChangedObserver observer) {
  const std::lock_guard lock(changedMutex_);
  observer_ = std::move(observer);
}

// The temporary handle lives to the end of the statement, keeping the lock during the search.
int MacroPosition(Workspace& workspace, std::uint32_t id) { return MacroPosition(workspace.Working()->macros, id); }

}  // namespace tolvaren
