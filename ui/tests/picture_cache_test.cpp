// Decoded pictures kept between starts: what comes back, and what is refused.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

#include "ui/picture_cache.h"
#include "ui/state_images.h"

using namespace tolvaren;

namespace {

constexpr qint64 kPixelsOffset = 4096;  // where a cache file's rows start

// Window-sized, every pixel different from its neighbours.
QImage Gradient(QImage::Format format) {
  QImage image(1100, 560, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 40 + y % 200));
  return image.convertToFormat(format);
}

bool Patch(const QString& file, qint64 offset, const QByteArray& bytes) {
  QFile f(file);
  if (!f.open(QIODevice::ReadWrite) || !f.seek(offset)) return false;
  return f.write(bytes) == bytes.size();
}

bool Resize(const QString& file, qint64 size) {
  QFile f(file);
  return f.resize(size);
}

// Decodes through the cache and waits until what it keeps is written.
QImage Decoded(const QString& path, const PictureCache& cache) {
  QImage picture = DecodePicture(path, &cache);
  cache.WaitForStores();
  return picture;
}

}  // namespace

class PictureCacheTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  QString Save(const QString& name, const QImage& image) {
    const QString path = dir_.filePath(name);
    return image.save(path) ? path : QString();
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // The second start takes the pixels from the cache file, as they were
  // decoded, in the form they are drawn in.
  void keptPicturesComeBackAsDecoded() {
    const struct {
      const char* file;
      QImage::Format savedAs;
      bool state;  // through LoadStateImage (premultiplied when it has alpha)
    } cases[] = {
        {"kept.jpg", QImage::Format_RGB32, false},
        {"kept.bmp", QImage::Format_RGB888, false},
        {"kept.png", QImage::Format_ARGB32, true},
        {"state.jpg", QImage::Format_RGB32, true},
    };
    for (const auto& c : cases) {
      const QString name = QString::fromLatin1(c.file);
      const PictureCache cache(dir_.filePath(QStringLiteral("cache-") + name));
      const QString path = Save(name, Gradient(c.savedAs));
      QVERIFY2(!path.isEmpty(), c.file);
      const auto load = [&] {
        QImage picture = c.state ? LoadStateImage(path, &cache) : DecodePicture(path, &cache);
        cache.WaitForStores();
        return picture;
      };
      const QImage decoded = c.state ? LoadStateImage(path) : DecodePicture(path);

      const QImage first = load();
      QVERIFY2(first == decoded, c.file);
      const QString entry = cache.EntryPath(QFileInfo(path).absoluteFilePath());
      // The entry alone: what it was written to first is gone.
      QCOMPARE(QDir(dir_.filePath(QStringLiteral("cache-") + name)).entryList(QDir::Files),
               QStringList{QFileInfo(entry).fileName()});

      const QImage second = load();
      QCOMPARE(second.format(), decoded.format());
      QVERIFY2(second == decoded, c.file);

      // It is the cache file that answers: a mark put into its first pixel shows.
      QVERIFY(Patch(entry, kPixelsOffset, QByteArray("\x11\x22\x33\xff", 4)));
      QImage marked = load();
      QCOMPARE(marked.pixel(0, 0), qRgb(0x33, 0x22, 0x11));
      QCOMPARE(marked.pixel(1, 0), decoded.pixel(1, 0));
      // Writing to the picture leaves the file alone.
      marked.setPixel(1, 0, qRgb(9, 9, 9));
      QCOMPARE(load().pixel(1, 0), decoded.pixel(1, 0));
    }
  }

  // A picture that changed, or a cache file that is not whole and its own,
  // is decoded again, and the entry made anew.
  void changedOrDamagedEntriesAreDecodedAgain() {
    const QString path = Save(QStringLiteral("changing.jpg"), Gradient(QImage::Format_RGB32));
    const QString other = Save(QStringLiteral("other.jpg"), Gradient(QImage::Format_RGB32).mirrored());
    QVERIFY(!path.isEmpty() && !other.isEmpty());
    const PictureCache cache(dir_.filePath(QStringLiteral("cache-damage")));
    const QString entry = cache.EntryPath(QFileInfo(path).absoluteFilePath());

    const struct {
      const char* what;
      std::function<bool()> damage;
    } cases[] = {
        {"picture replaced", [&] { return !Save(QStringLiteral("changing.jpg"), Gradient(QImage::Format_RGB32).mirrored(true, false)).isEmpty(); }},
        {"picture touched",
         [&] {
           QFile f(path);
           return f.open(QIODevice::ReadWrite) &&
                  f.setFileTime(QFileInfo(path).lastModified().addSecs(-60), QFileDevice::FileModificationTime);
         }},
        {"entry cut short", [&] { return Resize(entry, QFileInfo(entry).size() - 1); }},
        {"entry cut to its header", [&] { return Resize(entry, kPixelsOffset); }},
        {"entry lengthened", [&] { return Resize(entry, QFileInfo(entry).size() + 4); }},
        {"entry emptied", [&] { return Resize(entry, 0); }},
        {"another version", [&] { return Patch(entry, 7, QByteArray("2")); }},
        {"height beyond the file", [&] { return Patch(entry, 36, QByteArray("\x00\x10\x00\x00", 4)); }},
        {"rows narrower than the picture", [&] { return Patch(entry, 40, QByteArray("\x04\x00\x00\x00", 4)); }},
        {"unknown pixel form", [&] { return Patch(entry, 12, QByteArray("\x03\x00\x00\x00", 4)); }},
        {"another picture's entry",
         [&] {
           QFile::remove(entry);
           return QFile::copy(cache.EntryPath(QFileInfo(other).absoluteFilePath()), entry);
         }},
    };
    QVERIFY(!Decoded(other, cache).isNull());
    for (const auto& c : cases) {
      QVERIFY2(!Decoded(path, cache).isNull(), c.what);
      QVERIFY2(!cache.Find(PictureCache::Identify(path)).isNull(), c.what);
      QCOMPARE(cache.SizeOf(PictureCache::Identify(path)), DecodePicture(path).size());
      QVERIFY2(c.damage(), c.what);
      QVERIFY2(cache.Find(PictureCache::Identify(path)).isNull(), c.what);
      QVERIFY2(!cache.SizeOf(PictureCache::Identify(path)).isValid(), c.what);
      // Decoded from the file as it is now, and kept again.
      QVERIFY2(Decoded(path, cache) == DecodePicture(path), c.what);
      QVERIFY2(cache.Find(PictureCache::Identify(path)) == DecodePicture(path), c.what);
    }
  }

  // A store waits before it writes, so that the start that decoded the
  // picture has the processor and the disk to itself; WaitForStores (and the
  // cache's end) has it written at once.
  void storesWaitUnlessHurried() {
    const QString path = Save(QStringLiteral("later.jpg"), Gradient(QImage::Format_RGB32));
    QVERIFY(!path.isEmpty());
    const QString absolute = QFileInfo(path).absoluteFilePath();
    {
      const PictureCache cache(dir_.filePath(QStringLiteral("cache-waits")), std::chrono::milliseconds(50));
      QVERIFY(!DecodePicture(path, &cache).isNull());
      QTRY_VERIFY(QFile::exists(cache.EntryPath(absolute)));
    }
    const PictureCache cache(dir_.filePath(QStringLiteral("cache-hurried")), std::chrono::seconds(20));
    QVERIFY(!DecodePicture(path, &cache).isNull());
    QTest::qWait(100);
    QVERIFY(!QFile::exists(cache.EntryPath(absolute)));
    QElapsedTimer clock;
    clock.start();
    cache.WaitForStores();
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(QFile::exists(cache.EntryPath(absolute)));
    QVERIFY(!cache.Find(PictureCache::Identify(path)).isNull());
  }

  // Only the parts a window shows are decoded, where that reads less than
  // the whole picture; otherwise the picture comes whole. Parts are never
  // kept in the cache, and what the cache keeps serves whole.
  void partsOfAStatePictureAreDecodedAlone() {
    const QString jpeg = Save(QStringLiteral("parts.jpg"), Gradient(QImage::Format_RGB32));
    const QString png = Save(QStringLiteral("parts.png"), Gradient(QImage::Format_ARGB32));
    QVERIFY(!jpeg.isEmpty() && !png.isEmpty());
    const struct {
      const char* what;
      const QString& file;
      std::vector<QRect> parts;
      bool whole;
    } cases[] = {
        {"two faces", jpeg, {QRect(10, 8, 40, 30), QRect(600, 300, 98, 34)}, false},
        {"a face over the edge", jpeg, {QRect(1080, 540, 50, 50)}, false},
        {"nothing shown", jpeg, {}, false},
        {"more rows than the picture", jpeg, {QRect(0, 400, 20, 20), QRect(30, 400, 20, 20)}, true},
        {"a reader that cannot decode a part", png, {QRect(10, 8, 40, 30)}, true},
    };
    for (const auto& c : cases) {
      const PictureCache cache(dir_.filePath(QStringLiteral("cache-parts-") + QString::fromLatin1(c.what)));
      const QImage whole = LoadStateImage(c.file);
      const QImage picture = LoadStateImageParts(c.file, c.parts, &cache);
      cache.WaitForStores();
      QVERIFY2(picture.size() == whole.size() && picture.format() == whole.format(), c.what);
      if (c.whole) {
        QVERIFY2(picture == whole, c.what);
        continue;
      }
      QVERIFY2(cache.Find(PictureCache::Identify(c.file)).isNull(), c.what);
      QImage blank(1, 1, whole.format());
      blank.fill(0);
      for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
          const bool inPart =
              std::any_of(c.parts.begin(), c.parts.end(), [x, y](const QRect& r) { return r.contains(x, y); });
          if (picture.pixel(x, y) != (inPart ? whole.pixel(x, y) : blank.pixel(0, 0)))
            QFAIL(qPrintable(QStringLiteral("%1: pixel %2,%3").arg(QLatin1String(c.what)).arg(x).arg(y)));
        }
      }
    }

    // Kept whole by an earlier start: the cache answers with all of it.
    const PictureCache cache(dir_.filePath(QStringLiteral("cache-parts-kept")));
    QVERIFY(!Decoded(jpeg, cache).isNull());
    QCOMPARE(LoadStateImageParts(jpeg, {QRect(10, 8, 40, 30)}, &cache), LoadStateImage(jpeg));
  }

  // Pictures taken from one piece of memory lie apart; each gives its pages
  // back when it goes, and the memory is unmapped with the last of them.
  void picturesShareOnePieceOfMemory() {
    const QSize size(1100, 560);
    auto memory = std::make_unique<PictureMemory>(size, 3);
    QImage first = memory->Take(size, QImage::Format_RGB32);
    QImage second = memory->Take(size, QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!first.isNull() && !second.isNull());
    QVERIFY(memory->Take(size, QImage::Format_RGB888).isNull());       // not 32 bits a pixel
    QVERIFY(memory->Take(QSize(10, 10), QImage::Format_RGB32).isNull());  // another size
    // A decoded picture takes the last slice, and there is none after it.
    const QString path = Save(QStringLiteral("memory.jpg"), Gradient(QImage::Format_RGB32));
    QImage decoded = DecodePicture(path, nullptr, memory.get());
    QCOMPARE(decoded, DecodePicture(path));
    QVERIFY(memory->Take(size, QImage::Format_RGB32).isNull());
    // Small pictures get none: the heap serves them.
    QVERIFY(PictureMemory(QSize(100, 100), 2).Take(QSize(100, 100), QImage::Format_RGB32).isNull());

    first.fill(Qt::red);
    second.fill(Qt::green);
    QCOMPARE(first.pixel(size.width() - 1, size.height() - 1), QColor(Qt::red).rgb());
    QCOMPARE(second.pixel(0, 0), QColor(Qt::green).rgb());
    QCOMPARE(decoded, DecodePicture(path));
#if defined(Q_OS_LINUX)
    const auto resident = [](const QImage& picture) -> long {
      const auto bytes = static_cast<std::size_t>(picture.sizeInBytes());
      std::vector<unsigned char> pages((bytes + 4095) / 4096);
      if (mincore(const_cast<uchar*>(picture.constBits()), bytes, pages.data()) != 0) return -1;
      return static_cast<long>(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
    };
    const long slicePages = static_cast<long>((first.sizeInBytes() + 4095) / 4096);
    QCOMPARE(resident(first), slicePages);
    // A picture over the second slice's address, kept from unmapping: it
    // sees what the system holds there once the slice's picture is gone.
    const QImage where(second.constBits(), size.width(), size.height(), QImage::Format_RGB32);
    second = QImage();
    QCOMPARE(resident(where), 0L);
    QCOMPARE(resident(first), slicePages);
    memory.reset();
    QCOMPARE(resident(first), slicePages);
    const QImage firstWhere(first.constBits(), size.width(), size.height(), QImage::Format_RGB32);
    first = QImage();
    const QImage lastWhere(decoded.constBits(), size.width(), size.height(), QImage::Format_RGB32);
    QCOMPARE(resident(firstWhere), 0L);
    decoded = QImage();
    QCOMPARE(resident(lastWhere), -1L);  // unmapped
#endif
  }

  // What is not worth keeping or cannot be kept is still decoded.
  void picturesNotKeptStillDecode() {
    const QString small = Save(QStringLiteral("small.jpg"), Gradient(QImage::Format_RGB32).copy(0, 0, 200, 100));
    const QString big = Save(QStringLiteral("big.jpg"), Gradient(QImage::Format_RGB32));
    QVERIFY(!small.isEmpty() && !big.isEmpty());

    const PictureCache cache(dir_.filePath(QStringLiteral("cache-small")));
    QCOMPARE(Decoded(small, cache), DecodePicture(small));
    QVERIFY(!QFileInfo::exists(cache.EntryPath(QFileInfo(small).absoluteFilePath())));

    // A folder that cannot be made: a file stands where it would go.
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    QVERIFY(Resize(blocker, 0) || QFile(blocker).open(QIODevice::WriteOnly));
    const PictureCache blocked(blocker + QStringLiteral("/pictures"));
    QVERIFY(!blocked.Store(PictureCache::Identify(big), DecodePicture(big)));
    QCOMPARE(Decoded(big, blocked), DecodePicture(big));

    // A picture that is gone has nothing kept, whatever its entry holds.
    const PictureCache kept(dir_.filePath(QStringLiteral("cache-gone")));
    const QString gone = Save(QStringLiteral("gone.jpg"), Gradient(QImage::Format_RGB32));
    QVERIFY(!Decoded(gone, kept).isNull());
    QVERIFY(QFile::remove(gone));
    QVERIFY(Decoded(gone, kept).isNull());
    // Its entry goes at the next store, and the entry of a picture still there stays.
    const QString goneEntry = kept.EntryPath(QFileInfo(gone).absoluteFilePath());
    QVERIFY(QFileInfo::exists(goneEntry));
    QVERIFY(!Decoded(big, kept).isNull());
    QVERIFY(!QFileInfo::exists(goneEntry));
    QVERIFY(QFileInfo::exists(kept.EntryPath(QFileInfo(big).absoluteFilePath())));
  }
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  PictureCacheTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "picture_cache_test.moc"
