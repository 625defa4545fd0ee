// Decoded window-sized pictures kept on disk between starts, so that a window
// is not held up decoding its skin every time it first appears.
#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <vector>

namespace tolvaren {

// One file per picture in a folder of the user's cache: a header naming the
// picture (its path, size and modification time) and then the pixels as they
// are drawn. A picture that changed, or a cache file that is damaged, short
// or of another version, is not found, and the next store replaces it.
//
// Thread-safe: a store replaces a file in one
// step (written beside it, then renamed), so a reader sees the old file or the
// new one, never half of one, and pictures already taken keep the old file's
// pixels. The files are not synced to the disk: after a crash an entry may be
// missing or cut short, and is then decoded again.
class PictureCache {
 public:
  // Pictures smaller than this decode about as fast as they read back.
  static constexpr qsizetype kWorthwhileBytes = qsizetype{1} << 20;

  // The picture file as it is on disk at one moment. Taken before decoding,
  // so that a file replaced during the decoding is not kept under its new date.
  struct Source {
    QString path;  // absolute
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool Exists() const { return size >= 0; }
  };
  static Source Identify(const QString& pictureFile);

  // How long StoreLater waits before it writes: the first start decodes
  // the pictures its window shows, and its writes should come after it.
  static constexpr std::chrono::milliseconds kStoreDelay{500};

  explicit PictureCache(QString folder, std::chrono::milliseconds storeDelay = kStoreDelay)
      : folder_(std::move(folder)), storeDelay_(storeDelay) {}
  // Waits for the stores still under way (WaitForStores).
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The pictures' folder in the user's cache ($XDG_CACHE_HOME/tolvaren/pictures).
  static QString DefaultFolder();

  // The kept pixels of `source`, read-only, mapped straight from the cache
  // file where the system allows it; a null picture when none are kept for
  // it as it is now.
  QImage Find(const Source& source) const;
  // The size of the picture kept for `source` as it is now, from the entry's
  // header alone; an invalid size when none is kept.
  QSize SizeOf(const Source& source) const;
  // Keeps `picture` as the decoded `source`. False when it is not kept: too
  // small to be worth it, of a pixel form the cache does not hold, or the
  // folder cannot be written.
  bool Store(const Source& source, const QImage& picture) const;
  // Store, on a thread of its own at low priority and after the store
  // delay: for a picture just decoded that a window is waiting for, which
  // should not wait for the disk as well. After it, entries whose pictures
  // are gone (a skin folder moved or removed) are removed too.
  void StoreLater(const Source& source, QImage picture) const;
  // Has the stores begun by StoreLater made at once, and waits until they
  // are done.
  void WaitForStores() const;

  // The cache file of a picture file (whether or not it exists).
  QString EntryPath(const QString& absolutePictureFile) const;

 private:
  void RemoveOrphans() const;

  QString folder_;
  std::chrono::milliseconds storeDelay_;
  mutable std::mutex storesMutex_;
  mutable std::vector<std::future<void>> stores_;
  // Stores are numbered; those up to hurriedUpTo_ wait no longer.
  mutable std::condition_variable hurried_;
  mutable std::uint64_t storesBegun_ = 0;
  mutable std::uint64_t hurriedUpTo_ = 0;
};

}  // namespace tolvaren
