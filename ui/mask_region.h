// Window shapes from mask pictures.
#pragma once

#include <QColor>
#include <QRegion>

class QImage;

namespace tolvaren {

// The region of every pixel of `mask` that is not transparent. A pixel is
// transparent when each of its red, green and blue channels lies between the
// channel of `transparent` and that channel plus `tolerance` (capped at 255).
// Rows are scanned top to bottom as runs of opaque pixels; runs are merged
// into the result in batches of 2000 so that large pictures need few region
// operations. A picture without opaque pixels gives an empty region.
QRegion MaskToRegion(const QImage& mask, QRgb transparent, int tolerance);

}  // namespace tolvaren
