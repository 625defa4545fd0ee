/*
 * Turns a picture into a region by collecting each row's opaque runs as rectangles one pixel high.
 * The colour test is set up once from the transparent colour and the tolerance, then the scan
 * fills a buffer that is united with the result whenever it is full and once more at the end.
 */
#include "ui/mask_region.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <vector>

namespace tolvaren {
namespace {

constexpr std::size_t kBatch = 2000;

struct ChannelRange {
  int low;
  int high;
  bool Contains(int v) const { return v >= low && v <= high; }
};

}  // namespace

QRegion MaskToRegion(const QImage& mask, QRgb transparent, int tolerance) {
  QRegion result;
  if (mask.isNull()) return result;
  const QImage image = mask.convertToFormat(QImage::Format_RGB32);
  // The range only reaches upwards: channel 250 with tolerance 10 accepts 250 to 255, and 249 is
  // already opaque. A negative tolerance leaves the range empty, so every pixel counts as opaque.
  const auto range = [tolerance](int channel) {
    return ChannelRange{channel, std::min(255, channel + tolerance)};
  };
  const ChannelRange red = range(qRed(transparent));
  const ChannelRange green = range(qGreen(transparent));
  const ChannelRange blue = range(qBlue(transparent));
  const auto isTransparent = [&](QRgb p) {
    return red.Contains(qRed(p)) && green.Contains(qGreen(p)) && blue.Contains(qBlue(p));
  };

  std::vector<QRect> runs;
  runs.reserve(kBatch);
  const auto flush = [&] {
    if (runs.empty()) return;
    QRegion batch;
    // setRects needs sorted rectangles that neither overlap nor touch sideways. The scan order and
    // the transparent pixel between two runs of a row ensure that.
    batch.setRects(runs.data(), static_cast<int>(runs.size()));
    result = result.united(batch);
    runs.clear();
  };

  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < width) {
      while (x < width && isTransparent(line[x])) ++x;
      if (x == width) break;
      const int start = x;
      while (x < width && !isTransparent(line[x])) ++x;
      runs.emplace_back(start, y, x - start, 1);
      if (runs.size() == kBatch) flush();
    }
  }
  flush();
  return result;
}

}  // namespace tolvaren
