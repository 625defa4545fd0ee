#include "ui/picture_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ui/state_images.h"

namespace tolvaren {
namespace {

// The file: this header and the picture's path in the first page, the rows
// from the second, so that a mapping of the file gives rows aligned as the
// painting code likes them.
constexpr char kMagic[8] = {'T', 'V', 'P', 'I', 'X', 'E', 'L', '1'};
constexpr std::uint32_t kByteOrderMark = 0x01020304;
constexpr qsizetype kPixelsOffset = 4096;

struct Header {
  char magic[8];
  std::uint32_t byteOrder;
  std::int32_t format;
  std::int64_t sourceSize;
  std::int64_t sourceModifiedMs;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bytesPerLine;
  std::int32_t pathBytes;  // the UTF-8 path follows the header
};
constexpr qsizetype kMaxPathBytes = kPixelsOffset - qsizetype{sizeof(Header)};
// A file being written is younger than this.
constexpr int kStalePartSeconds = 600;
// Beyond any window a skin describes; a header claiming more is damaged.
constexpr int kMaxSide = 16384;

bool KeptFormat(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

// The header and path of `source` for a picture of this shape.
QByteArray HeaderBytes(const PictureCache::Source& source, const QImage& picture) {
  const QByteArray path = source.path.toUtf8();
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.byteOrder = kByteOrderMark;
  header.format = picture.format();
  header.sourceSize = source.size;
  header.sourceModifiedMs = source.modifiedMs;
  header.width = picture.width();
  header.height = picture.height();
  header.bytesPerLine = static_cast<std::int32_t>(picture.bytesPerLine());
  header.pathBytes = static_cast<std::int32_t>(path.size());
  QByteArray bytes(kPixelsOffset, '\0');
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, path.constData(), static_cast<std::size_t>(path.size()));
  return bytes;
}

// The header of a cache file of `fileBytes` bytes, if it describes `source`
// and the file holds exactly its rows.
bool Describes(const char* first, qsizetype fileBytes, const PictureCache::Source& source, Header& header) {
  if (fileBytes < kPixelsOffset) return false;
  std::memcpy(&header, first, sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.byteOrder != kByteOrderMark) return false;
  if (!KeptFormat(static_cast<QImage::Format>(header.format))) return false;
  if (header.width <= 0 || header.height <= 0 || header.width > kMaxSide || header.height > kMaxSide) return false;
  if (header.bytesPerLine < header.width * 4 || header.bytesPerLine % 4 != 0) return false;
  if (fileBytes != kPixelsOffset + qsizetype{header.bytesPerLine} * header.height) return false;
  if (header.sourceSize != source.size || header.sourceModifiedMs != source.modifiedMs) return false;
  const QByteArray path = source.path.toUtf8();
  return header.pathBytes == path.size() && header.pathBytes <= kMaxPathBytes &&
         std::memcmp(first + sizeof header, path.constData(), static_cast<std::size_t>(path.size())) == 0;
}

#if defined(Q_OS_UNIX)
// The pictures are mapped read-only from the file: no copy, and the pages
// come in all at once rather than one fault at a time. The file is never
// rewritten in place (a store renames a new one over it), so the mapping
// cannot shrink under the picture.
QImage MapEntry(const QString& entry, const PictureCache::Source& source) {
  const int fd = ::open(QFile::encodeName(entry).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return QImage();
  struct stat info {};
  void* address = MAP_FAILED;
  std::size_t length = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kPixelsOffset) {
    length = static_cast<std::size_t>(info.st_size);
    int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
    flags |= MAP_POPULATE;
#endif
    address = ::mmap(nullptr, length, PROT_READ, flags, fd, 0);
  }
  ::close(fd);
  if (address == MAP_FAILED) return QImage();
  const auto* bytes = static_cast<const uchar*>(address);
  Header header{};
  if (!Describes(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length), source, header)) {
    ::munmap(address, length);
    return QImage();
  }
  return PictureInMapping(address, length, kPixelsOffset, QSize(header.width, header.height), header.bytesPerLine,
                          static_cast<QImage::Format>(header.format), false);
}
#else
QImage MapEntry(const QString& entry, const PictureCache::Source& source) {
  QFile file(entry);
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  const QByteArray first = file.read(kPixelsOffset);
  Header header{};
  if (!Describes(first.constData(), file.size(), source, header)) return QImage();
  QImage picture(header.width, header.height, static_cast<QImage::Format>(header.format));
  if (picture.isNull() || picture.bytesPerLine() != header.bytesPerLine) return QImage();
  const qint64 bytes = qint64{header.bytesPerLine} * header.height;
  if (file.read(reinterpret_cast<char*>(picture.bits()), bytes) != bytes) return QImage();
  return picture;
}
#endif

}  // namespace

PictureCache::~PictureCache() { WaitForStores(); }

void PictureCache::StoreLater(const Source& source, QImage picture) const {
  const std::lock_guard lock(storesMutex_);
  std::erase_if(stores_, [](const std::future<void>& store) {
    return store.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  const std::uint64_t number = ++storesBegun_;
  stores_.push_back(std::async(std::launch::async, [this, number, source, picture = std::move(picture)] {
    DecodeAtLowPriority();
    {
      std::unique_lock wait(storesMutex_);
      hurried_.wait_for(wait, storeDelay_, [this, number] { return hurriedUpTo_ >= number; });
    }
    if (Store(source, picture)) RemoveOrphans();
  }));
}

void PictureCache::RemoveOrphans() const {
  const QDir folder(folder_);
  for (const QFileInfo& entry : folder.entryInfoList({QStringLiteral("*.pixels")}, QDir::Files)) {
    QFile file(entry.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray first = file.read(kPixelsOffset);
    file.close();
    Header header{};
    bool ours = first.size() == kPixelsOffset;
    if (ours) {
      std::memcpy(&header, first.constData(), sizeof header);
      ours = std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.pathBytes > 0 &&
             header.pathBytes <= kMaxPathBytes;
    }
    if (!ours || !QFileInfo::exists(QString::fromUtf8(first.constData() + sizeof header, header.pathBytes)))
      QFile::remove(entry.filePath());
  }
  // What a write cut short by a crash left behind.
  const QDateTime stale = QDateTime::currentDateTime().addSecs(-kStalePartSeconds);
  for (const QFileInfo& part : folder.entryInfoList({QStringLiteral("*.part")}, QDir::Files)) {
    if (part.lastModified() < stale) QFile::remove(part.filePath());
  }
}

void PictureCache::WaitForStores() const {
  std::vector<std::future<void>> stores;
  {
    const std::lock_guard lock(storesMutex_);
    stores.swap(stores_);
    hurriedUpTo_ = storesBegun_;
  }
  hurried_.notify_all();
  for (std::future<void>& store : stores) store.wait();
}

PictureCache::Source PictureCache::Identify(const QString& pictureFile) {
  const QFileInfo info(pictureFile);
  if (!info.isFile()) return {info.absoluteFilePath()};
  return {info.absoluteFilePath(), info.size(), info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch()};
}

QString PictureCache::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tolvaren/pictures");
}

QString PictureCache::EntryPath(const QString& absolutePictureFile) const {
  const QByteArray name = QCryptographicHash::hash(absolutePictureFile.toUtf8(), QCryptographicHash::Sha256).toHex();
  return folder_ + QLatin1Char('/') + QString::fromLatin1(name.left(32)) + QStringLiteral(".pixels");
}

QImage PictureCache::Find(const Source& source) const {
  if (!source.Exists() || folder_.isEmpty()) return QImage();
  return MapEntry(EntryPath(source.path), source);
}

QSize PictureCache::SizeOf(const Source& source) const {
  if (!source.Exists() || folder_.isEmpty()) return QSize();
  QFile file(EntryPath(source.path));
  if (!file.open(QIODevice::ReadOnly)) return QSize();
  const QByteArray first = file.read(kPixelsOffset);
  Header header{};
  if (first.size() != kPixelsOffset || !Describes(first.constData(), file.size(), source, header)) return QSize();
  return QSize(header.width, header.height);
}

bool PictureCache::Store(const Source& source, const QImage& picture) const {
  if (!source.Exists() || folder_.isEmpty()) return false;
  if (picture.sizeInBytes() < kWorthwhileBytes || !KeptFormat(picture.format())) return false;
  if (source.path.toUtf8().size() > kMaxPathBytes) return false;
  if (!QDir().mkpath(folder_)) return false;
  // Written beside the entry and renamed over it. Not synced to the disk: it
  // is a cache, and the first start, which writes it, must not wait for the
  // disk; a file cut short by a crash is refused by its size.
  QTemporaryFile file(folder_ + QStringLiteral("/XXXXXX.part"));
  if (!file.open()) return false;
  const QByteArray header = HeaderBytes(source, picture);
  const qint64 bytes = picture.bytesPerLine() * picture.height();
  if (file.write(header) != header.size()) return false;
  if (file.write(reinterpret_cast<const char*>(picture.constBits()), bytes) != bytes) return false;
  file.close();  // writes what is buffered
  if (file.error() != QFileDevice::NoError) return false;
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(),
                          QFile::encodeName(EntryPath(source.path)).toStdString(), error);
  if (error) return false;
  file.setAutoRemove(false);  // it is the entry now
  return true;
}

}  // namespace tolvaren
