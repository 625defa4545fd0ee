/*
 * Builds one skinned window from its control table and fills it with fixed sample values, so that
 * its look can be judged on screen or in a saved picture. RunSkinViewer turns the requested name
 * into a table and a page, makes a SkinPreview from them and runs the event loop until the window
 * finishes or the picture is written. SkinPreview::Init has to succeed before the window is shown,
 * as it applies the skin, loads the state pictures and builds the controls that the later steps
 * look up. The general pass over the controls comes first, so that the touches for the main and
 * profile windows can override it.
 */
#include "app/skin_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "files/language.h"
#include "files/paths.h"
#include "files/text_keys.h"
#include "keys/key_buttons.h"
#include "ui/base_dialog.h"
#include "ui/bitmap_slider.h"
#include "ui/color_static.h"
#include "ui/control_ids.h"
#include "ui/key_labels.h"
#include "ui/png_button.h"
#include "ui/skin_color_btn.h"
#include "ui/skin_layout.h"
#include "ui/skin_window.h"

namespace tolvaren {
namespace {

// Lighting controls the viewer hides: the panel is shown as for the wave
// effect (brightness, speed, direction, colour set A).
constexpr int kHiddenMainControls[] = {
    kIdBusyIndicator,   kIdColourALabel,         kIdColourAButton,        kIdMulticolourA,
    kIdMulticolourALabel, kIdRed,                kIdYellow,               kIdGreen,
    kIdBlue,            kIdUserColourLabel,      kIdUserColourButton,     kIdUserBaseColourLabel,
    kIdUserBaseColourButton, kIdUserToolLabel,   kIdUserTool1,            kIdUserTool2,
    kIdUserModeList};

// One row for each page the viewer can open: `suffix` is what follows the colon in the requested
// name, `page` the bit tested against a control's own pages, and `files` picks the set of state
// pictures.
struct Page {
  const char* suffix;
  unsigned page;
  const char* files;  // CompositePages() name
};
// The row with the empty suffix also serves main and profile, which have no pages of their own;
// without it both names would be refused. The macro and macro2 rows share kMacroPage, so they show
// the same controls and differ in their pictures.
constexpr Page kCompositePages[] = {{"", kKeyPage, "key"},
                                    {"macro", kMacroPage, "macro"},
                                    {"macro2", kMacroPage, "macro2"},
                                    {"media", kMediaPage, "media"},
                                    {"function", kFunctionPage, "function"}};

// The index 0 is a fixed language, so the viewer's texts do not follow the language chosen in the
// program. `english` stands in when the text is missing.
QString LangText(const TextKey& key, const char* english) {
  const std::string text = GetText(key, 0);
  return text == kMissingText ? QString::fromUtf8(english) : QString::fromStdString(text);
}

// The language text wins over the caption in the table, which is used when the control has no text
// key or the key has no text.
QString Text(const SkinControlEntry& c) {
  if (!c.captionText.key.empty()) {
    const std::string text = GetText(c.captionText, 0);
    if (text != kMissingText) return QString::fromStdString(text);
  }
  return QString::fromStdString(c.caption);
}

// Keeps a reference to the table but a copy of the page, so the table must outlive the window.
class SkinPreview : public CBaseDialog {
 public:
  SkinPreview(const SkinWindowTable& table, const Page& page)
      : CBaseDialog(table.templateId, nullptr,
                    QString::fromStdString(::tolvaren::SkinFile(table.iniFile).string()),
                    QString::fromStdString(::tolvaren::SkinFile("").string())),
        table_(table),
        page_(page),
        pictures_(::tolvaren::SkinFile(table.iniFile)) {}

  // Returns false before any control is built when the skin cannot be applied; the caller must not
  // show the window then.
  bool Init() {
    if (!ApplySkin()) return false;
    faces_ = LoadStateImages(*this, StateFilesOfWindow());
    controls_.Build(*this, table_, faces_, pictures_);
    for (const SkinControlEntry& c : table_.controls) Present(c);
    if (table_.name == "main") PresentMainWindow();
    if (table_.name == "profile") PresentProfileWindow();
    // Get gives null in a window without the macro step list, so the column titles are set just
    // where the list exists.
    if (auto* steps = controls_.Get<QTreeWidget>(kIdMacroSteps)) {
      steps->setHeaderLabels({LangText(text::kMacroKeyColumn, "Key"), LangText(text::kMacroActionColumn, "Action"),
                              LangText(text::kMacroPauseColumn, "Delay (ms)")});
    }
    return true;
  }

 private:
  // The composite editor takes the pictures of the requested page. The main window, or a composite
  // page whose name finds no match, falls through to the state pictures named in the skin's SCREEN
  // section.
  StateFiles StateFilesOfWindow() const {
    if (table_.name == "profile") return ProfileStateFiles();
    if (table_.name == "composite") {
      for (const CompositePage& page : CompositePages()) {
        if (page.name == page_.files) return page.files;
      }
    }
    StateFiles files;
    // The pointers run parallel to kMainStateKeys, so the order here must match the order of the
    // keys there. A key the skin lacks leaves its file name empty.
    std::string* names[] = {&files.normal, &files.hover, &files.pressed, &files.disabled, &files.extra};
    for (int i = 0; i < 5; ++i) {
      *names[i] = SkinIni().GetString("SCREEN", kMainStateKeys[i], "");
    }
    return files;
  }

  // Texts, captions and page visibility; clicks do nothing but close.
  void Present(const SkinControlEntry& c) {
    // These controls stay as Build left them: neither a text nor the page check below is applied.
    if (c.reader == SkinReader::kControlAt) return;
    QWidget* control = controls_.Find(c.id);
    // A control bound to certain pages is hidden unless it shares a bit with the shown one: with
    // kMacroPage alone it shows for composite:macro and is hidden for composite:media.
    if (c.pages != kAllPages && !(c.pages & page_.page)) control->hide();
    if (auto* label = qobject_cast<ColorStatic*>(control)) {
      label->setText(Text(c));
      label->SetTextColor(QColor("#aab2bf"));
      label->SetFontHeight(12);
    } else if (auto* button = qobject_cast<CPngButton*>(control)) {
      // Checked here and not left to Text(), which would fall back to the table's caption and
      // write it on buttons that have no text key.
      if (!c.captionText.key.empty()) {
        button->setText(Text(c));
        SetCaptionLook(*button, table_.name == "main" ? CaptionLook::MainWindow : CaptionLook::Dialog);
      }
      // All three reject the dialog, and its finished signal is what ends the program in
      // RunSkinViewer.
      if (c.id == kIdOk || c.id == kIdCancel || c.id == kIdClose) {
        connect(button, &QAbstractButton::clicked, this, &QDialog::reject);
      }
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      check->setChecked(c.id == kIdKeyboardChoice);
    }
  }

  // Runs after Present, so what is hidden here stays hidden. The results of Find and Get are
  // mostly used unchecked: an id named here must be in the main window's table, with the expected
  // type.
  void PresentMainWindow() {
    for (int id : kHiddenMainControls) controls_.Find(id)->hide();
    for (int id = kIdUnusedFirst; id <= kIdUnusedLast; ++id) controls_.Find(id)->hide();
    for (int id : {kIdUnusedColourLabel, kIdUnusedColourButton, kIdRed8, kIdGreen8, kIdBlue8, kIdRgbLabel}) {
      controls_.Find(id)->hide();
    }
    for (int n = 0; n < 8; ++n) controls_.Find(kIdColourSwatchFirst + n)->hide();
    // The keys as the main window shows them unflipped: legends drawn unless
    // the skin's pictures carry them, D1..D6 not shown.
    if (SkinIni().GetString("SCREEN", std::string(kSkinKeyLegendsKey), "0") != "1") {
      // Also reached when the skin does not have the setting, since its default is "0".
      for (const KeyButton& key : KeyButtons()) {
        if (auto* button = controls_.Get<CPngButton>(key.controlId)) button->SetLegend(ShownKeyLegend(key.controlId));
      }
    }
    for (int i = 0; i < kExtraKeyCount; ++i) controls_.Find(kFirstExtraKeyId + i)->hide();
    controls_.Get<CPngButton>(kIdOnboardProfile1)->SetExtraState(true, true);  // active onboard profile
    controls_.Get<CPngButton>(kIdReportRate1)->SetExtraState(true, true);  // report rate
    controls_.Get<CPngButton>(kIdCapsLockLight)->SetExtraState(true, true);
    auto* modes = controls_.Get<QComboBox>(kIdModeList);
    for (int mode : {1, 2, 3, 5, 6, 20}) modes->addItem(QString::fromStdString(GetModeText(mode, 0)));
    auto* brightness = controls_.Get<CBitmapSlider>(kIdBrightnessSlider);
    // Position and picture are set separately, so both must name the same step, here 3 of 0 to 4;
    // the speed slider below does the same with 2.
    brightness->SetRange(0, 4);
    brightness->SetPos(3);
    brightness->SetPicture(*pictures_.Get(BrightnessSliderPicture(3)));
    auto* speed = controls_.Get<CBitmapSlider>(kIdSpeedSlider);
    speed->SetRange(0, 4);
    speed->SetPos(2);
    speed->SetPicture(*pictures_.Get(SpeedSliderPicture(2)));
    controls_.Get<CSkinColorBtn>(kIdColourBButton)->SetColor(QColor(0, 194, 255));
    controls_.Get<CPngButton>(kIdMulticolourB)->SetPicture(pictures_.Get("sjsdown.bmp"));
    // The direction pair sits where the wave effect puts it.
    PlaceWidgetAt(*controls_.Find(kIdDirectionLabel), ::tolvaren::SkinFile(table_.iniFile), "CONTROL_BLFXStatic2");
    PlaceWidgetAt(*controls_.Find(kIdDirectionLeft), ::tolvaren::SkinFile(table_.iniFile), "CONTROL_BLFXLStaPic2");
    PlaceWidgetAt(*controls_.Find(kIdDirectionRight), ::tolvaren::SkinFile(table_.iniFile), "CONTROL_BLFXRStaPic2");
  }

  void PresentProfileWindow() {
    auto* list = controls_.Get<QTreeWidget>(kIdProfileList);
    list->setHeaderLabels({"Active", "Name", "Folder"});
    list->setColumnWidth(0, 60);
    list->setColumnWidth(1, 120);
    const QString folder = QString::fromStdString(UserDataFolder().string()) + "/";
    for (int slot = 0; slot < 3; ++slot) {
      // The list owns the row from its construction on. The rows are named $Profile0 to $Profile2,
      // and slot 0 is the ticked one.
      auto* row = new QTreeWidgetItem(list, {QString(), QStringLiteral("$Profile%1").arg(slot), folder});
      row->setCheckState(0, slot == 0 ? Qt::Checked : Qt::Unchecked);
    }
    controls_.Find(kIdProfileApply)->setEnabled(false);  // Apply: nothing to apply yet
  }

  const SkinWindowTable& table_;
  Page page_;
  SkinPictures pictures_;
  StateImages faces_;
  SkinControls controls_;
};

}  // namespace

// Written by hand next to kCompositePages: a page added there must be added here too, or the error
// message will not offer it.
QString SkinViewerWindows() {
  return QStringLiteral("main, profile, composite, composite:macro, composite:macro2, "
                        "composite:media, composite:function");
}

// The status is 2 for an unknown name or a skin that cannot be applied, 1 when the picture cannot
// be written, else what the event loop returns.
int RunSkinViewer(const SkinViewerRequest& request) {
  // "composite:macro" splits into "composite" and "macro", while "main" leaves the page name empty
  // and so takes the first row.
  const QString name = request.window.section(':', 0, 0);
  const QString pageName = request.window.section(':', 1);
  const SkinWindowTable* table = SkinWindowByName(name.toStdString());
  const Page* page = nullptr;
  for (const Page& p : kCompositePages) {
    // A page name counts for the composite editor alone: "main:macro" leaves `page` null and is
    // refused.
    if (pageName == QLatin1String(p.suffix) && (pageName.isEmpty() || name == "composite")) page = &p;
  }
  if (!table || !page) {
    std::fprintf(stderr, "tolvaren: no skinned window \"%s\"; choose one of: %s\n",
                 qPrintable(request.window), qPrintable(SkinViewerWindows()));
    return 2;
  }
  SkinPreview window(*table, *page);
  if (!window.Init()) return 2;
  window.show();
  if (!request.screenshot.isEmpty()) {
    // The delay lets the event loop show and paint the window before it is grabbed. Capturing by
    // reference works because exec() below keeps this function, and with it `request` and
    // `window`, alive until the timer has fired.
    QTimer::singleShot(300, &window, [&] {
      const bool saved = window.grab().save(request.screenshot);
      if (!saved) std::fprintf(stderr, "tolvaren: cannot write %s\n", qPrintable(request.screenshot));
      QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
  }
  QObject::connect(&window, &QDialog::finished, qApp, &QApplication::quit);
  return QApplication::exec();
}

}  // namespace tolvaren
