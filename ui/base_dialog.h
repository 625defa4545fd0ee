// The skinned window every program window except the about box derives from.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRegion>
#include <QString>
#include <functional>

#include "files/ini_file.h"

namespace tolvaren {

// A frameless dialog that shows the `[SCREEN]` `Main` picture of its skin file
// as its surface, takes the outline of the `[SCREEN]` `Mask` picture (pure white
// pixels are cut away; `Main` serves when there is no `Mask`), and is dragged
// by any point of its surface that is not a child control.
//
// A derived window calls `ApplySkin()` first thing in its initialisation and
// then places its controls from `SkinIni()` (see ui/skin_layout.h).
class CBaseDialog : public QDialog {
  Q_OBJECT

 public:
  // Called with the path of a `[SCREEN]` picture that is missing or cannot be
  // decoded. The default handler tells the user which file it is and ends the
  // program with exit code 2; tests install their own.
  using SkinFailureHandler = std::function<void(const QString& picturePath)>;
  static void SetSkinFailureHandler(SkinFailureHandler handler);

  CBaseDialog(int templateId, QWidget* parent, const QString& skinFile, const QString& skinFolder);

  // Loads the background and mask pictures, sizes the window to the
  // background and cuts its shape from the mask. Returns false (after the
  // failure handler ran) when a picture is missing or undecodable.
  // With SetPicturesOnShow(true) beforehand, the pictures are only checked
  // and sized here (their headers read) and decoded when the window is
  // shown; a window that may never be shown then costs nothing.
  bool ApplySkin();
  void SetPicturesOnShow(bool onShow) { picturesOnShow_ = onShow; }
  bool PicturesLoaded() const { return !background_.isNull(); }

  // Decodes the pictures deferred by SetPicturesOnShow before the window appears.
  void setVisible(bool visible) override;

  int TemplateId() const { return templateId_; }
  const QString& SkinFile() const { return skinFile_; }
  const QString& SkinFolder() const { return skinFolder_; }
  const CIniFile& SkinIni() const { return ini_; }
  const QImage& Background() const { return background_; }
  // The outline cut from the mask picture; the window takes it when shown.
  const QRegion& Shape() const { return shape_; }
  // The full path of a file named in the skin folder.
  QString SkinPath(const QString& fileName) const;

  // OK and Cancel release the pictures; a window opened again loads them anew.
  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ReleasePictures();
  bool LoadPictures();
  void ApplyShape();

  int templateId_;
  QString skinFile_;
  QString skinFolder_;
  CIniFile ini_;
  QImage background_;
  QRegion shape_;
  QString backgroundPath_;  // as resolved by ApplySkin
  QString maskPath_;
  bool picturesOnShow_ = false;
  // Hand-made move where the window system cannot move the window itself.
  QPoint dragOffset_;
  bool draggingByHand_ = false;
};

// The default reaction to a missing skin picture: a message naming the file
// on standard error and, with a display, in a message box; then exit code 2.
[[noreturn]] void ExitForMissingSkinPicture(const QString& picturePath);

}  // namespace tolvaren
