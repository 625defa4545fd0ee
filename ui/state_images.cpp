#include "ui/state_images.h"

#include <QImageReader>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tolvaren {
namespace {

#if defined(Q_OS_UNIX)
// Window-sized pictures get pixel memory of their own, mapped in one piece
// and, where the system offers it, in huge pages. From the heap, the decoder
// writing row after row faults the memory in 4 KiB at a time, and at start
// those faults cost about as much as the decoding itself.
constexpr qsizetype kOwnMappingFrom = qsizetype{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

bool FourBytesAPixel(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

// Anonymous memory of `length` bytes starting on a huge-page boundary and
// advised into huge pages; nullptr when the system has none.
uchar* MapInHugePages(std::size_t length) {
  // Room to start on a huge-page boundary; what lies before and after is
  // given back at once.
  const std::size_t reserved = length + kHugePage;
  void* base = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(base, aligned - start);
  const std::uintptr_t end = aligned + length;
  if (start + reserved > end) munmap(reinterpret_cast<void*>(end), start + reserved - end);
  auto* memory = reinterpret_cast<uchar*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(memory, length, MADV_HUGEPAGE);  // advice only: without it the pages are small
#endif
  return memory;
}

// An uninitialised picture of `size` in `format`, or a null one when this
// form does not serve (small, not 32 bits a pixel, beyond what the reader
// would allocate, or no memory).
QImage MappedPicture(QSize size, QImage::Format format, int allocationLimitMb) {
  if (!FourBytesAPixel(format) || size.isEmpty()) return QImage();
  const qsizetype bytesPerLine = qsizetype{size.width()} * 4;
  const qsizetype bytes = bytesPerLine * size.height();
  if (bytes < kOwnMappingFrom) return QImage();
  if (allocationLimitMb > 0 && bytes > qsizetype{allocationLimitMb} << 20) return QImage();

  const auto length = static_cast<std::size_t>(bytes);
  uchar* pixels = MapInHugePages(length);
  if (!pixels) return QImage();
  return PictureInMapping(pixels, length, 0, size, bytesPerLine, format, true);
}
#endif

}  // namespace

#if defined(Q_OS_UNIX)
namespace {

struct Mapping {
  void* address;
  std::size_t length;
};

void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->address, mapping->length);
  delete mapping;
}

}  // namespace

QImage PictureInMapping(void* address, std::size_t length, std::size_t offset, QSize size, qsizetype bytesPerLine,
                        QImage::Format format, bool writable) {
  auto* pixels = static_cast<uchar*>(address) + offset;
  auto* mapping = new Mapping{address, length};
  if (writable) return QImage(pixels, size.width(), size.height(), bytesPerLine, format, Unmap, mapping);
  return QImage(static_cast<const uchar*>(pixels), size.width(), size.height(), bytesPerLine, format, Unmap, mapping);
}
#endif

#if defined(Q_OS_UNIX)
namespace {

constexpr std::size_t kPage = 4096;

// A picture's slice of a PictureMemory mapping.
struct Slice {
  std::shared_ptr<void> mapping;
  uchar* start;
  std::size_t length;
};

void ReleaseSlice(void* info) {
  auto* slice = static_cast<Slice*>(info);
  // The other slices may live on: this one's pages go back now.
  madvise(slice->start, slice->length, MADV_DONTNEED);
  delete slice;  // and the mapping with its last holder
}

}  // namespace

PictureMemory::PictureMemory(QSize size, int pictures) : size_(size) {
  if (size.isEmpty() || pictures <= 0) return;
  const auto bytes = static_cast<std::size_t>(size.width()) * 4 * static_cast<std::size_t>(size.height());
  const int limitMb = QImageReader::allocationLimit();
  if (bytes < static_cast<std::size_t>(kOwnMappingFrom) || (limitMb > 0 && bytes > std::size_t(limitMb) << 20))
    return;
  // Slices on page boundaries, so that one gives back its own pages alone;
  // the whole in huge pages.
  sliceBytes_ = (bytes + kPage - 1) & ~(kPage - 1);
  length_ = (sliceBytes_ * static_cast<std::size_t>(pictures) + kHugePage - 1) & ~(kHugePage - 1);
  start_ = MapInHugePages(length_);
  if (!start_) return;
  slices_ = pictures;
  mapping_ = std::shared_ptr<void>(start_, [length = length_](void* address) { munmap(address, length); });
}

PictureMemory::~PictureMemory() {
  if (!start_) return;
  // The slices not taken, and the rest of the last huge page a slice touched.
  const std::size_t used = sliceBytes_ * static_cast<std::size_t>(taken_);
  if (used < length_) madvise(start_ + used, length_ - used, MADV_DONTNEED);
}

QImage PictureMemory::Take(QSize size, QImage::Format format) {
  if (size != size_ || !FourBytesAPixel(format)) return QImage();
  std::lock_guard lock(mutex_);
  if (taken_ >= slices_) return QImage();
  auto* slice = new Slice{mapping_, start_ + sliceBytes_ * static_cast<std::size_t>(taken_++), sliceBytes_};
  return QImage(slice->start, size.width(), size.height(), qsizetype{size.width()} * 4, format, ReleaseSlice, slice);
}
#else
PictureMemory::PictureMemory(QSize size, int) : size_(size) {}
PictureMemory::~PictureMemory() = default;
QImage PictureMemory::Take(QSize, QImage::Format) { return QImage(); }
#endif

void DecodeAtLowPriority() {
#if defined(Q_OS_LINUX)
  constexpr int kBackgroundNice = 10;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kBackgroundNice);
#endif
}

namespace {

QImage Decode(const QString& imageFile, PictureMemory* memory) {
  QImageReader reader(imageFile);
  // The decoders fill a picture of the right size and format in place.
  QImage picture = memory ? memory->Take(reader.size(), reader.imageFormat()) : QImage();
#if defined(Q_OS_UNIX)
  if (picture.isNull()) picture = MappedPicture(reader.size(), reader.imageFormat(), QImageReader::allocationLimit());
#endif
  if (!reader.read(&picture)) return QImage();
  return picture;
}

// `decode(imageFile)`, or what the cache kept of it last time.
template <class DecodeFn>
QImage ThroughCache(const QString& imageFile, const PictureCache* cache, DecodeFn decode) {
  if (!cache) return decode(imageFile);
  const PictureCache::Source source = PictureCache::Identify(imageFile);
  if (QImage kept = cache->Find(source); !kept.isNull()) return kept;
  QImage picture = decode(imageFile);
  if (!picture.isNull()) cache->StoreLater(source, picture);
  return picture;
}

}  // namespace

QImage DecodePicture(const QString& imageFile, const PictureCache* cache, PictureMemory* memory) {
  return ThroughCache(imageFile, cache, [memory](const QString& file) { return Decode(file, memory); });
}

QImage LoadStateImage(const QString& imageFile, const PictureCache* cache, PictureMemory* memory) {
  return ThroughCache(imageFile, cache, [memory](const QString& file) {
    QImage picture = Decode(file, memory);
    // In place: the same size of pixels, and no conversion at each paint.
    if (picture.format() == QImage::Format_ARGB32) picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    return picture;
  });
}

QImage LoadStateImageParts(const QString& imageFile, const std::vector<QRect>& parts, const PictureCache* cache) {
  if (cache) {
    if (QImage kept = cache->Find(PictureCache::Identify(imageFile)); !kept.isNull()) return kept;
  }
  QImageReader probe(imageFile);
  const QRect whole(QPoint(0, 0), probe.size());
  QImage::Format format = probe.imageFormat();
  if (format == QImage::Format_ARGB32) format = QImage::Format_ARGB32_Premultiplied;
  const bool fourBytes = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
  qint64 rowsRead = 0;
  for (const QRect& part : parts) rowsRead += (part & whole).isEmpty() ? 0 : (part & whole).bottom() + 1;
  if (whole.isEmpty() || !fourBytes || rowsRead > whole.height() ||
      !probe.supportsOption(QImageIOHandler::ClipRect))
    return LoadStateImage(imageFile, cache);

  QImage picture;
#if defined(Q_OS_UNIX)
  picture = MappedPicture(whole.size(), format, QImageReader::allocationLimit());  // blank: fresh pages are zero
#endif
  if (picture.isNull()) {
    picture = QImage(whole.size(), format);
    if (picture.isNull()) return QImage();
    picture.fill(0);
  }
  for (const QRect& part : parts) {
    const QRect inside = part & whole;
    if (inside.isEmpty()) continue;
    QImageReader reader(imageFile);
    reader.setClipRect(inside);
    QImage pixels;
    if (!reader.read(&pixels) || pixels.size() != inside.size()) return LoadStateImage(imageFile, cache);
    pixels.convertTo(format);
    const qsizetype rowBytes = qsizetype{inside.width()} * 4;
    for (int y = 0; y < inside.height(); ++y)
      std::memcpy(picture.scanLine(inside.y() + y) + qsizetype{inside.x()} * 4, pixels.constScanLine(y),
                  static_cast<std::size_t>(rowBytes));
  }
  return picture;
}

}  // namespace tolvaren
