/*
 * Shows the rows of a ProfileLibrary in a tree list and passes clicks on to it. The library owns
 * the truth: a click changes it first, then the list is refilled or its check marks are corrected
 * from it. Initialize must have built the controls before anything touches the list, and showing_
 * marks the stretches in which the code itself changes items, so that their signals are not taken
 * for the user's. Apply stores the library and hands the outcome to the owner's hook. The launcher
 * at the end keeps one dialog at a time and answers for it while it runs.
 */
#include "app/profile_library_dialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QUrl>

#include "files/language.h"
#include "files/paths.h"
#include "files/text_keys.h"
#include "profiles/profile_file.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"

namespace tolvaren {
namespace {

constexpr int kCheckColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFolderColumn = 2;

// Shown as the patterns themselves, as in every profile file dialog.
QString ProfileFilter() { return QStringLiteral("(*.fwc);;(*.*)"); }

QString ToQt(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// QFileDialog answers a cancel with an empty name, which becomes nullopt here.
std::optional<std::filesystem::path> Chosen(const QString& file) {
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

}  // namespace

std::optional<std::filesystem::path> QtProfileLibraryFiles::ChooseNewProfileFile(
    const std::filesystem::path& suggestion) {
  // Set up by hand because the static getSaveFileName takes no default suffix; with it, a name
  // typed without one gets the profile extension.
  QFileDialog dialog(parent_, QString(), ToQt(suggestion.parent_path()), ProfileFilter());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QString::fromLatin1(kProfileFileExtension));
  dialog.selectFile(ToQt(suggestion.filename()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::filesystem::path> QtProfileLibraryFiles::ChooseProfileFile(const std::filesystem::path& folder) {
  return Chosen(QFileDialog::getOpenFileName(parent_, QString(), ToQt(folder), ProfileFilter()));
}

CTolvaren_DlgProfile::CTolvaren_DlgProfile(QWidget* parent, Hooks hooks, ProfileLibraryFilePort* files)
    : CBaseDialog(kProfileDialogId, parent, ToQt(::tolvaren::SkinFile(ProfileWindowSkin().iniFile)), ToQt(::tolvaren::SkinFile(""))),
      hooks_(std::move(hooks)),
      files_(files),
      pictures_(::tolvaren::SkinFile(ProfileWindowSkin().iniFile)) {
  // The dialog's own file chooser has this window as parent, so the file dialogs open over it. A
  // port handed in by the caller is not owned and must outlive the dialog.
  if (!files_) {
    ownFiles_ = std::make_unique<QtProfileLibraryFiles>(this);
    files_ = ownFiles_.get();
  }
}

CTolvaren_DlgProfile::~CTolvaren_DlgProfile() = default;

QTreeWidget* CTolvaren_DlgProfile::List() const { return controls_.Get<QTreeWidget>(kIdProfileList); }

// May run again on the same object: the skin, the message language and the rows are renewed each
// time, while the controls are built and connected once. A second round of connect calls would run
// each action twice per click.
bool CTolvaren_DlgProfile::Initialize() {
  if (!ApplySkin()) return false;
  messages_.SetLanguageIndex(GetLanguageIndex());
  if (!built_) {
    // The faces are cut from the state pictures, which stay for later openings.
    faces_ = LoadStateImages(*this, ProfileStateFiles());
    controls_.Build(*this, ProfileWindowSkin(), faces_, pictures_);
    QTreeWidget* list = List();
    list->setColumnCount(3);
    const int language = GetLanguageIndex();
    QStringList headers;
    for (const TextKey* key : {&text::kProfileColumnActive, &text::kProfileColumnName, &text::kProfileColumnFolder}) {
      headers << QString::fromStdString(GetText(*key, language));
    }
    list->setHeaderLabels(headers);
    list->setColumnWidth(kCheckColumn, 60);
    list->setColumnWidth(kNameColumn, 120);
    list->setColumnWidth(kFolderColumn, 230);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Connected before the first rows go in; the showing_ flag in ShowRows keeps that filling from
    // reaching the library.
    connect(list, &QTreeWidget::itemChanged, this, &CTolvaren_DlgProfile::OnItemChanged);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &CTolvaren_DlgProfile::OnSelectionChanged);
    const auto onClick = [this](int id, auto action) {
      if (auto* button = controls_.Get<CPngButton>(id)) connect(button, &QAbstractButton::clicked, this, action);
    };
    onClick(kIdProfileAdd, [this] { AddProfile(); });
    onClick(kIdProfileLoad, [this] { LoadProfile(); });
    onClick(kIdProfileDelete, [this] { DeleteRow(); });
    onClick(kIdProfileApply, [this] { ApplyChanges(); });
    onClick(kIdOk, [this] {
      ApplyChanges();
      accept();
    });
    onClick(kIdCancel, [this] { reject(); });
    built_ = true;
  }
  // Without a hook the library is told -1, the value for an unknown profile.
  library_.Fill(hooks_.activeProfile ? hooks_.activeProfile() : -1);
  ShowRows();
  return true;
}

int CTolvaren_DlgProfile::Open() {
  if (!Initialize()) return QDialog::Rejected;
  return exec();
}

// Rebuilds the list from the library. It deletes the items, so it must not be called from inside a
// notification of the list itself, as OnItemChanged would be.
void CTolvaren_DlgProfile::ShowRows() {
  QTreeWidget* list = List();
  showing_ = true;
  list->clear();
  const auto& rows = library_.Rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto* item = new QTreeWidgetItem(
        list, {QString(), QString::fromStdString(rows[r].Name()), QString::fromStdString(rows[r].Folder())});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kCheckColumn, library_.Checked() == r ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(kFolderColumn, QString::fromStdString(rows[r].file.string()));
  }
  // Clearing the list dropped the selection, so it is put back from the library, still under
  // showing_ so that OnSelectionChanged does not report it back.
  if (const auto selected = library_.Selected()) list->setCurrentItem(list->topLevelItem(static_cast<int>(*selected)));
  showing_ = false;
  ShowPending();
}

void CTolvaren_DlgProfile::ShowPending() {
  if (QWidget* apply = controls_.Find(kIdProfileApply)) apply->setEnabled(library_.Dirty());
}

void CTolvaren_DlgProfile::OnItemChanged(QTreeWidgetItem* item, int column) {
  // Changes of other columns, such as a new text, also arrive here and mean no check.
  if (showing_ || column != kCheckColumn) return;
  const auto row = static_cast<std::size_t>(List()->indexOfTopLevelItem(item));
  if (item->checkState(kCheckColumn) == Qt::Checked) library_.Check(row);
  else library_.Uncheck(row);
  // Single check: the other rows follow the library. (The items stay: this
  // runs inside the list's own notification.)
  showing_ = true;
  // Each setCheckState that changes an item raises itemChanged again; with showing_ set, that
  // inner call returns at once instead of recursing. With row 0 checked and row 2 clicked, the
  // library is told 2 first and this loop then follows whatever it holds.
  for (int r = 0; r < List()->topLevelItemCount(); ++r) {
    const bool checked = library_.Checked() == static_cast<std::size_t>(r);
    List()->topLevelItem(r)->setCheckState(kCheckColumn, checked ? Qt::Checked : Qt::Unchecked);
  }
  showing_ = false;
  ShowPending();
}

void CTolvaren_DlgProfile::OnSelectionChanged() {
  if (showing_) return;
  // No current item gives -1, which clears the library's selection; cast to an unsigned index it
  // would be a huge row number.
  const int row = List()->indexOfTopLevelItem(List()->currentItem());
  library_.Select(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt);
}

void CTolvaren_DlgProfile::AddProfile() {
  const auto path = files_->ChooseNewProfileFile(NewProfileSuggestion(GetLanguageIndex()));
  if (!path) return;
  if (library_.Add(*path)) ShowRows();
  else messages_.ShowFormattedText(text::kProfileFileNotCreated.key, path->string());
}

void CTolvaren_DlgProfile::LoadProfile() {
  const auto path = files_->ChooseProfileFile(UserDataFolder());
  if (!path) return;
  library_.Load(*path);
  ShowRows();
}

void CTolvaren_DlgProfile::DeleteRow() {
  if (library_.DeleteSelected()) ShowRows();
}

// Used by both Apply and OK. The button's state is refreshed before the hook runs, and the hook is
// called even when the settings were not written, so its owner has to look at the outcome.
void CTolvaren_DlgProfile::ApplyChanges() {
  const ProfileLibraryApply outcome = library_.Apply();
  ShowPending();
  if (!outcome.settingsWritten)
    messages_.ShowFormattedText(text::kProfileListNotWritten.key, AppProfileSettingsPath().string());
  if (hooks_.applied) hooks_.applied(outcome);
}

void CTolvaren_DlgProfile::ProfileSwitched(int profile) {
  library_.ProfileSwitched(profile);
  // Before the controls are built there is no list to fill; the library alone takes the change.
  if (built_) ShowRows();
}

void CTolvaren_DlgProfile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(HelpPagePath())));
    event->accept();
    return;
  }
  CBaseDialog::keyPressEvent(event);
}

bool ProfileLibraryLauncher::ProfileLibraryOpen() const {
  const CTolvaren_DlgProfile* dialog = dialog_.data();
  return dialog != nullptr && dialog->IsOpen();
}

bool ProfileLibraryLauncher::ProfileLibraryDirty() const {
  const CTolvaren_DlgProfile* dialog = dialog_.data();
  return dialog != nullptr && dialog->Dirty();
}

void ProfileLibraryLauncher::ShowSwitchedProfile(int slot) {
  if (CTolvaren_DlgProfile* dialog = dialog_.data()) dialog->ProfileSwitched(slot);
}

void ProfileLibraryLauncher::RunProfileLibrary() {
  // Open runs its own event loop, so this can be entered again while the first call is still
  // inside it. The existing dialog is then brought to the front.
  if (dialog_) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  // The QPointer turns null by itself when the parent deletes the dialog, which keeps the queries
  // above and the delete below valid.
  dialog_ = new CTolvaren_DlgProfile(&parent_, hooks_);
  dialog_->Open();
  // The dialog may already be gone with its parent (the exit).
  delete dialog_.data();
}

}  // namespace tolvaren
