/*
 * Shows the follower's application rules in a table and writes every edit back at once. An edit in
 * a control leads to SaveShown, which rebuilds the whole rule set from the controls and hands it
 * to the follower. In the other direction, followChanged leads to ShowFollowState, which refills
 * the table when the follower's rules differ from shown_. While ShowRules fills the controls,
 * showing_ keeps their signals from being saved as edits.
 */
#include "app/follow_rules_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/foreground_follower.h"
#include "files/language.h"
#include "files/text_keys.h"

namespace tolvaren {
namespace {

QString Text(const TextKey& key, int languageIndex) { return QString::fromStdString(GetText(key, languageIndex)); }

// Indexed by profile number, 0 to 2; the combo boxes use the same order.
const TextKey* const kProfileNames[] = {&text::kProfile1, &text::kProfile2, &text::kProfile3};

}  // namespace

FollowRulesDialog::FollowRulesDialog(ForegroundFollower& follower, int languageIndex, QWidget* parent)
    : QDialog(parent), follower_(follower), languageIndex_(languageIndex) {
  setObjectName(QStringLiteral("followRules"));
  setWindowTitle(Text(text::kFollowDialogTitle, languageIndex_));
  auto* layout = new QVBoxLayout(this);

  note_ = new QLabel(Text(text::kFollowNoWatcher, languageIndex_), this);
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(note_);

  table_ = new QTableWidget(0, 2, this);
  table_->setHorizontalHeaderLabels(
      {Text(text::kFollowColumnApp, languageIndex_), Text(text::kFollowColumnProfile, languageIndex_)});
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setAccessibleName(Text(text::kFollowDialogTitle, languageIndex_));
  layout->addWidget(table_);

  auto* rowButtons = new QHBoxLayout;
  addFront_ = new QPushButton(Text(text::kFollowAddFront, languageIndex_), this);
  remove_ = new QPushButton(Text(text::kFollowRemove, languageIndex_), this);
  rowButtons->addWidget(addFront_);
  rowButtons->addWidget(remove_);
  rowButtons->addStretch();
  layout->addLayout(rowButtons);

  auto* othersRow = new QHBoxLayout;
  auto* othersLabel = new QLabel(Text(text::kFollowOthers, languageIndex_), this);
  others_ = new QComboBox(this);
  // The data value -1 stands for no default profile. It takes the first place, so profile p sits
  // at index p + 1.
  others_->addItem(Text(text::kFollowLeaveAlone, languageIndex_), -1);
  for (int p = 0; p < 3; ++p) others_->addItem(Text(*kProfileNames[p], languageIndex_), p);
  othersLabel->setBuddy(others_);
  othersRow->addWidget(othersLabel);
  othersRow->addWidget(others_, 1);
  layout->addLayout(othersRow);

  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  layout->addWidget(close);
  // A Close button has the reject role, hence this signal. Edits are already saved by then, so
  // nothing is confirmed or taken back.
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

  connect(addFront_, &QPushButton::clicked, this, [this] {
    const ForegroundApp& front = follower_.LastSeen();
    if (!front.Known()) return;
    // Starts from the last rules shown or saved, so a row whose name was emptied disappears when
    // the table is refilled below.
    AppRules rules = shown_;
    // The profile now active is the likeliest wish for it.
    const int active = follower_.ActiveProfileNow();
    // A negative number means no active profile is known, and the new rule then gets profile 0.
    rules.Add(front.Label(), active >= 0 ? active : 0);
    follower_.SaveRules(rules);
    ShowRules(rules);
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    const int row = table_->currentRow();
    if (row < 0) return;
    table_->removeRow(row);
    // Removing a row changes no item, so itemChanged does not do the saving here.
    SaveShown();
  });
  // Connected after the list was filled, since adding the first item already changes the current
  // index.
  connect(others_, &QComboBox::currentIndexChanged, this, [this] { SaveShown(); });
  connect(table_, &QTableWidget::itemChanged, this, [this] { SaveShown(); });
  connect(table_, &QTableWidget::currentCellChanged, this, [this] { remove_->setEnabled(table_->currentRow() >= 0); });
  connect(&follower_, &ForegroundFollower::followChanged, this, &FollowRulesDialog::ShowFollowState);

  // Comes before ShowFollowState, which then finds shown_ equal to the follower's rules and does
  // not fill the table twice.
  ShowRules(follower_.Rules());
  ShowFollowState();
  resize(520, 360);
}

QComboBox* FollowRulesDialog::RowProfile(int row) const {
  // Null when the row has no combo box yet.
  return qobject_cast<QComboBox*>(table_->cellWidget(row, 1));
}

void FollowRulesDialog::ShowRules(const AppRules& rules) {
  showing_ = true;
  shown_ = rules;
  table_->setRowCount(0);
  for (const AppRule& rule : rules.rules) AddRow(rule);
  // Shifted by one for the "leave alone" entry: profile 2 selects index 3, no default selects 0.
  others_->setCurrentIndex(rules.defaultProfile ? *rules.defaultProfile + 1 : 0);
  remove_->setEnabled(table_->currentRow() >= 0);
  showing_ = false;
}

void FollowRulesDialog::AddRow(const AppRule& rule) {
  const int row = table_->rowCount();
  table_->insertRow(row);
  // This fires itemChanged before the row has its combo box. SaveShown would skip such a row and
  // lose the rule, so AddRow must run with showing_ set.
  table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(rule.pattern)));
  auto* profile = new QComboBox(table_);
  for (int p = 0; p < 3; ++p) profile->addItem(Text(*kProfileNames[p], languageIndex_), p);
  profile->setCurrentIndex(rule.profile);
  // Connected after the index is set, so the initial choice is not taken for an edit.
  connect(profile, &QComboBox::currentIndexChanged, this, [this] { SaveShown(); });
  table_->setCellWidget(row, 1, profile);
  // The column sizes itself by its items and header, not by the lists in it.
  QHeaderView* header = table_->horizontalHeader();
  if (header->sectionSize(1) < profile->sizeHint().width()) {
    // resizeSection has no effect in ResizeToContents mode, so the mode is changed first. A column
    // of 80 with a list needing 120 becomes 120, and later rows can only widen it.
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->resizeSection(1, profile->sizeHint().width());
  }
}

void FollowRulesDialog::SaveShown() {
  if (showing_) return;
  AppRules rules;
  // Rows are read from top to bottom, so the table's order becomes the order of the rules.
  for (int row = 0; row < table_->rowCount(); ++row) {
    const QTableWidgetItem* item = table_->item(row, 0);
    const QString pattern = item ? item->text().trimmed() : QString();
    const QComboBox* profile = RowProfile(row);
    // A row whose name was emptied is kept on screen but makes no rule.
    if (pattern.isEmpty() || pattern.contains(QLatin1Char('\n')) || !profile) continue;
    rules.Add(pattern.toStdString(), profile->currentData().toInt());
  }
  // With -1 chosen, defaultProfile stays unset.
  if (const int others = others_->currentData().toInt(); others >= 0) rules.defaultProfile = others;
  // Set before saving: if the save brings a followChanged, the rules compare equal and the table
  // is not rebuilt under the user's hands, which would also drop an emptied row.
  shown_ = rules;
  follower_.SaveRules(rules);
}

void FollowRulesDialog::ShowFollowState() {
  // The note is shown only while nothing reports the application in front.
  note_->setVisible(!follower_.Watching());
  // With no known application there is nothing to add; the tooltip names the one that a click
  // would add.
  addFront_->setEnabled(follower_.LastSeen().Known());
  const QString front = QString::fromStdString(follower_.LastSeen().Label());
  addFront_->setToolTip(front);
  // A change of the rules from elsewhere (tolvarenctl) is shown.
  if (follower_.Rules() != shown_) ShowRules(follower_.Rules());
}

}  // namespace tolvaren
