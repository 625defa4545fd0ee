#include "ui/state_images.h"

#include <QPainter>

namespace tolvaren {

QImage RenderStateImage(const QString& imageFile, QSize clientSize) {
  QImage target(clientSize.width() + 100, clientSize.height() + 100,
                QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  const QImage source(imageFile);
  if (!source.isNull()) {
    QPainter painter(&target);
    painter.drawImage(QPoint(0, 0), source);
  }
  return target;
}

}  // namespace tolvaren
