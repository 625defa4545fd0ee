#include "ui/state_images.h"

namespace tolvaren {

QImage LoadStateImage(const QString& imageFile) {
  QImage picture(imageFile);
  // In place: the same size of pixels, and no conversion at each paint.
  if (picture.format() == QImage::Format_ARGB32) picture.convertTo(QImage::Format_ARGB32_Premultiplied);
  return picture;
}

}  // namespace tolvaren
