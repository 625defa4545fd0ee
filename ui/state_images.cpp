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

// An uninitialised picture of `size` in `format`, or a null one when this
// form does not serve (small, not 32 bits a pixel, beyond what the reader
// would allocate, or no memory).
QImage MappedPicture(QSize size, QImage::Format format, int allocationLimitMb) {
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return QImage();
  if (size.isEmpty()) return QImage();
  const qsizetype bytesPerLine = qsizetype{size.width()} * 4;
  const qsizetype bytes = bytesPerLine * size.height();
  if (bytes < kOwnMappingFrom) return QImage();
  if (allocationLimitMb > 0 && bytes > qsizetype{allocationLimitMb} << 20) return QImage();

  // Room to start on a huge-page boundary; what lies before and after the
  // picture is given back at once.
  const auto length = static_cast<std::size_t>(bytes);
  const std::size_t reserved = length + kHugePage;
  void* base = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return QImage();
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(base, aligned - start);
  const std::uintptr_t end = aligned + length;
  if (start + reserved > end) munmap(reinterpret_cast<void*>(end), start + reserved - end);
  auto* pixels = reinterpret_cast<uchar*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(pixels, length, MADV_HUGEPAGE);  // advice only: without it the pages are small
#endif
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

void DecodeAtLowPriority() {
#if defined(Q_OS_LINUX)
  constexpr int kBackgroundNice = 10;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kBackgroundNice);
#endif
}

namespace {

QImage Decode(const QString& imageFile) {
  QImageReader reader(imageFile);
  QImage picture;
#if defined(Q_OS_UNIX)
  // The decoders fill a picture of the right size and format in place.
  picture = MappedPicture(reader.size(), reader.imageFormat(), QImageReader::allocationLimit());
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

QImage DecodePicture(const QString& imageFile, const PictureCache* cache) {
  return ThroughCache(imageFile, cache, Decode);
}

QImage LoadStateImage(const QString& imageFile, const PictureCache* cache) {
  return ThroughCache(imageFile, cache, [](const QString& file) {
    QImage picture = Decode(file);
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
