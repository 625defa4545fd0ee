// The full-window pictures image buttons cut their faces from, one per state.
#pragma once

#include <QImage>
#include <QString>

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

// The picture file decoded once, in the form it is drawn in: as the decoder
// gives it (RGB32 for JPEG and BMP), premultiplied when it has alpha. Empty
// when the file is missing or cannot be decoded. A face cut from beyond its
// edge draws only the part inside, which leaves the rest see-through, as a
// picture padded with transparent pixels would.
QImage LoadStateImage(const QString& imageFile);

}  // namespace tolvaren
