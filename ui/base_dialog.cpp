#include "ui/base_dialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "files/skin.h"
#include "ui/mask_region.h"

namespace tolvaren {
namespace {

constexpr QRgb kMaskTransparent = 0xFFFFFF;

CBaseDialog::SkinFailureHandler& FailureHandler() {
  static CBaseDialog::SkinFailureHandler handler = ExitForMissingSkinPicture;
  return handler;
}

}  // namespace

void ExitForMissingSkinPicture(const QString& picturePath) {
  const QString message =
      QStringLiteral("The skin picture \"%1\" is missing or cannot be read.").arg(picturePath);
  std::fprintf(stderr, "tolvaren: %s\n", qPrintable(message));
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    QMessageBox::critical(nullptr, QStringLiteral("Tolvaren"), message);
  }
  std::exit(2);
}

void CBaseDialog::SetSkinFailureHandler(SkinFailureHandler handler) {
  FailureHandler() = handler ? std::move(handler) : SkinFailureHandler(ExitForMissingSkinPicture);
}

CBaseDialog::CBaseDialog(int templateId, QWidget* parent, const QString& skinFile,
                         const QString& skinFolder)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      templateId_(templateId),
      skinFile_(skinFile),
      skinFolder_(skinFolder) {}

QString CBaseDialog::SkinPath(const QString& fileName) const {
  return QDir(skinFolder_).filePath(fileName);
}

bool CBaseDialog::ApplySkin() {
  const std::filesystem::path ini = skinFile_.toStdString();
  ini_.SetFile(ini);
  const SkinScreen screen = ReadSkinScreen(ini);
  // A name that would leave the skin folder resolves to nothing and fails as
  // a missing file does.
  ReleasePictures();
  backgroundPath_.clear();
  maskPath_.clear();
  QSize size;
  for (const auto& [name, target] : {std::pair{screen.main, &backgroundPath_}, {screen.mask, &maskPath_}}) {
    const std::filesystem::path path = ResolveSkinPicture(ini, name);
    const QString shown = QString::fromStdString((path.empty() ? ini.parent_path() / name : path).string());
    const QSize pictureSize = path.empty() ? QSize() : QImageReader(QString::fromStdString(path.string())).size();
    if (!pictureSize.isValid()) {
      backgroundPath_.clear();
      FailureHandler()(shown);
      return false;
    }
    *target = QString::fromStdString(path.string());
    if (target == &backgroundPath_) size = pictureSize;
  }
  setFixedSize(size);
  return picturesOnShow_ || LoadPictures();
}

bool CBaseDialog::LoadPictures() {
  if (!background_.isNull() || backgroundPath_.isEmpty()) return true;
  background_ = QImage(backgroundPath_);
  // A window without a mask of its own cuts its shape from the background.
  const QImage mask = maskPath_ == backgroundPath_ ? background_ : QImage(maskPath_);
  for (const auto& [path, read] : {std::pair{&backgroundPath_, !background_.isNull()}, {&maskPath_, !mask.isNull()}}) {
    if (!read) {
      const QString shown = *path;
      ReleasePictures();
      FailureHandler()(shown);
      return false;
    }
  }
  // The background is the window's size: when it has no see-through pixels
  // it covers every one, and the window's own fill beneath it is wasted.
  setAttribute(Qt::WA_OpaquePaintEvent, !background_.hasAlphaChannel());
  shape_ = MaskToRegion(mask, kMaskTransparent, 0);
  ApplyShape();
  return true;
}

void CBaseDialog::ApplyShape() {
  // The shape goes to the native window alone. As a widget mask it would be
  // intersected with the area of every control repainted (the lighting
  // preview repaints the key buttons 20 times a second); what lies outside
  // it is cut away by the window system either way.
  if (QWindow* window = windowHandle()) window->setMask(shape_);
}

void CBaseDialog::setVisible(bool visible) {
  if (visible && !LoadPictures()) return;
  if (visible) {
    create();  // the native window, shaped before it first appears
    ApplyShape();
  }
  QDialog::setVisible(visible);
}

void CBaseDialog::ReleasePictures() {
  background_ = QImage();
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CBaseDialog::done(int result) {
  ReleasePictures();
  QDialog::done(result);
}

void CBaseDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), background_);
}

void CBaseDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  QWindow* window = windowHandle();
  if (window && window->startSystemMove()) return;
  draggingByHand_ = true;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CBaseDialog::mouseMoveEvent(QMouseEvent* event) {
  if (draggingByHand_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent* event) {
  draggingByHand_ = false;
  QDialog::mouseReleaseEvent(event);
}

}  // namespace tolvaren
