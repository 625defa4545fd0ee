// The full-window pictures image buttons cut their faces from, one per state.
#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/picture_cache.h"

namespace tolvaren {

// Up to five pictures of one window class, one per button state. A window
// prepares them when it is first shown and keeps them (see `Prepared`).
struct StateImages {
  QImage normal;
  QImage hover;
  QImage pressed;
  QImage disabled;
  QImage extra;

  bool Prepared() const { return !normal.isNull(); }
};

// Pixel memory for a few window-sized pictures decoded at about the same
// time: one mapping of whole huge pages, each picture a slice of it. In a
// mapping of its own, the part of a picture past its last whole huge page
// faults in 4 KiB at a time, and where page faults are dear (in a virtual
// machine) those few hundred KB cost more than the huge pages before them.
// A slice's memory goes back to the system when its picture's last copy
// goes, the mapping when every slice and this object have gone. Small
// pictures get no such memory (see DecodePicture). Thread-safe.
class PictureMemory {
 public:
  // Room for `pictures` pictures of `size` at 32 bits a pixel.
  PictureMemory(QSize size, int pictures);
  // Gives back the room no picture was taken into.
  ~PictureMemory();
  PictureMemory(const PictureMemory&) = delete;
  PictureMemory& operator=(const PictureMemory&) = delete;

  // An uninitialised picture of `size` in `format` over the next free slice;
  // null when the size is another or the format not of 32 bits, when every
  // slice is taken, or when the system gave no such memory.
  QImage Take(QSize size, QImage::Format format);

 private:
  QSize size_;
  std::size_t sliceBytes_ = 0;
  int slices_ = 0;
  int taken_ = 0;
  std::shared_ptr<void> mapping_;  // unmapped when the last holder goes
  unsigned char* start_ = nullptr;
  std::size_t length_ = 0;
  std::mutex mutex_;
};

// The picture file as the decoder gives it; large pictures get pixel memory
// of their own (see the implementation). Empty when the file is missing or
// cannot be decoded. With a cache, the pixels kept there serve when the file
// has not changed since, and a decoded picture is kept for the next time (on
// another thread: see PictureCache::WaitForStores).
// With `memory`, the pixels go to a slice of it when one fits.
QImage DecodePicture(const QString& imageFile, const PictureCache* cache = nullptr, PictureMemory* memory = nullptr);

#if defined(Q_OS_UNIX)
// A picture over pixels `offset` bytes into memory from mmap (`address`,
// `length`), which is unmapped when the last copy of the picture goes. Not
// `writable`: the picture is read-only, and a write to it copies it first.
QImage PictureInMapping(void* address, std::size_t length, std::size_t offset, QSize size, qsizetype bytesPerLine,
                        QImage::Format format, bool writable);
#endif

// For a thread that decodes pictures ahead of need: it gives way to the
// user-interface thread and to the rest of the desktop, and takes the idle
// time. (Linux gives each thread its own priority; elsewhere this does nothing.)
void DecodeAtLowPriority();

// The picture file decoded once, in the form it is drawn in: as the decoder
// gives it (RGB32 for JPEG and BMP), premultiplied when it has alpha. Empty
// when the file is missing or cannot be decoded. A face cut from beyond its
// edge draws only the part inside, which leaves the rest see-through, as a
// picture padded with transparent pixels would.
QImage LoadStateImage(const QString& imageFile, const PictureCache* cache = nullptr, PictureMemory* memory = nullptr);

// LoadStateImage with only `parts` (rectangles of the picture) decoded, for a
// window that shows nothing else of it yet: the same size and form, blank
// outside the parts. A part is read from the file's top down to its last
// row, so the parts are decoded only while all of them together read no more
// rows than the whole picture has, and only from a reader that can decode a
// part on its own (JPEG); otherwise, and when the cache keeps the picture, it
// comes whole. The parts are never kept in the cache.
QImage LoadStateImageParts(const QString& imageFile, const std::vector<QRect>& parts,
                           const PictureCache* cache = nullptr);

}  // namespace tolvaren
