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
#include <future>

#include "files/skin.h"
#include "ui/mask_region.h"
#include "ui/state_images.h"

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

CBaseDialog::~CBaseDialog() {
  // The decoding reads this window's paths.
  if (preparing_.valid()) preparing_.wait();
}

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
    const QSize pictureSize = path.empty() ? QSize() : PictureSize(QString::fromStdString(path.string()));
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

QSize CBaseDialog::PictureSize(const QString& pictureFile) const {
  // What the cache keeps answers without reading the picture itself.
  if (pictureCache_) {
    if (const QSize kept = pictureCache_->SizeOf(PictureCache::Identify(pictureFile)); kept.isValid()) return kept;
  }
  return QImageReader(pictureFile).size();
}

CBaseDialog::DecodedPictures CBaseDialog::DecodePictures(const std::shared_ptr<PictureMemory>& memory) const {
  // The background decodes on another thread while this one decodes the
  // mask; a window without a mask of its own cuts its shape from the
  // background, decoded once.
  const bool ownMask = maskPath_ != backgroundPath_;
  std::future<QImage> background =
      std::async(ownMask ? std::launch::async : std::launch::deferred,
                 [path = backgroundPath_, cache = pictureCache_, memory] {
                   return DecodePicture(path, cache.get(), memory.get());
                 });
  QImage mask = ownMask ? DecodePicture(maskPath_, pictureCache_.get(), memory.get()) : QImage();
  DecodedPictures pictures;
  pictures.background = background.get();
  if (!ownMask) mask = pictures.background;
  pictures.maskRead = !mask.isNull();
  if (pictures.maskRead) pictures.shape = MaskToRegion(mask, kMaskTransparent, 0);
  return pictures;
}

void CBaseDialog::PreparePictures(std::shared_ptr<PictureMemory> memory) {
  if (!background_.isNull() || backgroundPath_.isEmpty() || preparing_.valid()) return;
  preparing_ = std::async(std::launch::async, [this, memory = std::move(memory)] {
    DecodeAtLowPriority();  // and the thread it starts for the background
    return DecodePictures(memory);
  });
}

void CBaseDialog::ForgetPreparedPictures() {
  if (preparing_.valid()) preparing_.get();
}

bool CBaseDialog::LoadPictures() {
  if (!background_.isNull() || backgroundPath_.isEmpty()) return true;
  DecodedPictures decoded = preparing_.valid() ? preparing_.get() : DecodePictures(nullptr);
  background_ = std::move(decoded.background);
  for (const auto& [path, read] : {std::pair{&backgroundPath_, !background_.isNull()}, {&maskPath_, decoded.maskRead}}) {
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
  shape_ = std::move(decoded.shape);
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
  ForgetPreparedPictures();  // the decoding reads the paths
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
