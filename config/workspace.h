#pragma once
// The configuration the program works on: the working configuration the user
// edits, the sent configuration a send is built from, whether the working
// one has changes not yet sent, and the two re-entrant locks that guard the
// images. One object, made by its owner (the main window, tolvarenctl, a
// test) and handed to whoever needs it.
//
// Lock order, enforced here and nowhere else:
//   SentLock before WorkingLock; LinkLock innermost.
// A thread that holds WorkingLock may not then take SentLock (unless it
// already held SentLock); doing so is a programming error that ends the
// program at once rather than deadlocking later. Nothing of the workspace
// may be taken while LinkLock is held, and the workspace never keeps a lock
// across an exchange with the keyboard: a send copies what it needs under
// the locks and releases them before the first exchange.
#include <cstdint>
#include <functional>
#include <mutex>

#include "config/config_image.h"

namespace tolvaren {

class Workspace;

// Access to one of the workspace's images while holding its lock. Holding the
// handle holds the lock; there is no other way to reach the image.
class LockedImage {
 public:
  LockedImage(const LockedImage&) = delete;
  LockedImage& operator=(const LockedImage&) = delete;
  ~LockedImage();

  ConfigImage& operator*() const { return *image_; }
  ConfigImage* operator->() const { return image_; }

 private:
  friend class Workspace;
  enum class Which { Working, Sent };
  LockedImage(std::recursive_mutex& lock, ConfigImage& image, Which which);

  std::unique_lock<std::recursive_mutex> lock_;
  ConfigImage* image_;
  Which which_;
};

class Workspace {
 public:
  // Told on every change of the configuration-changed state, with the new
  // value, on the thread that changed it. Called under the state's own small
  // lock so that notices arrive in order: the observer only records or posts
  // (a GUI observer posts to its own thread) and never calls the workspace.
  using ChangedObserver = std::function<void(bool changed)>;

  // The working configuration starts as the empty one (fresh key table, no
  // macros, no texts), the sent one all zero, nothing changed.
  Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // The working configuration under WorkingLock.
  LockedImage Working();
  // The sent configuration under SentLock. Must not be called while this
  // thread holds WorkingLock without SentLock (see the lock order).
  LockedImage Sent();

  // Whether this thread could take WorkingLock now without waiting (asked
  // from another thread: whether anyone holds it).
  bool WorkingLockAvailable();

  // --- configuration changed: the working configuration has unsent edits ---
  bool ConfigurationChanged() const;
  // Every edit of the working configuration marks it changed.
  void MarkChanged() { SetConfigurationChanged(true); }
  // Sets the state outright (a reload, a restore, the exit).
  void SetConfigurationChanged(bool changed);
  // The number of edits marked so far. A send notes it when it takes its
  // snapshot and clears the state afterwards only through ClearChangedSince,
  // so an edit made while the send ran keeps the configuration changed.
  std::uint64_t EditSerial() const;
  // Clears the state when no edit was marked since `serial`; true when it did.
  bool ClearChangedSince(std::uint64_t serial);
  // One observer; replaces the previous one (an empty function removes it).
  void SetChangedObserver(ChangedObserver observer);

 private:
  std::recursive_mutex sentLock_;
  std::recursive_mutex workingLock_;
  ConfigImage working_;
  ConfigImage sent_;

  mutable std::mutex changedMutex_;  // guards the three below; a leaf lock
  bool changed_ = false;
  std::uint64_t editSerial_ = 0;
  ChangedObserver observer_;
};

// 0-based position of the macro with the id in the working configuration, 0
// when none has it. Takes WorkingLock.
int MacroPosition(Workspace& workspace, std::uint32_t id);

}  // namespace tolvaren
