// The full-window pictures image buttons cut their faces from, one per state.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace tolvaren {

// Up to five off-screen pictures of one window class. A window class prepares
// them the first time one of its windows initialises and keeps them for the
// rest of the process (see `StateImages::Prepared`).
struct StateImages {
  QImage normal;
  QImage hover;
  QImage pressed;
  QImage disabled;
  QImage extra;

  bool Prepared() const { return !normal.isNull(); }
};

// An off-screen picture of (client width + 100) x (client height + 100)
// pixels with `imageFile` drawn into it 1:1 at (0, 0). A file that is missing
// or cannot be decoded leaves the picture empty (fully transparent).
QImage RenderStateImage(const QString& imageFile, QSize clientSize);

}  // namespace tolvaren
