// The rules dialog (menu 144, "Profiles for applications"): the ordered list
// of application patterns and their profiles, the profile of every other
// application, an "Add the application in front" button, and a one-line note
// when nothing tells the program the application in front. Every edit is
// written to the settings at once, through the follower.
#pragma once

#include <QDialog>

#include "foreground/app_rules.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tolvaren {

class ForegroundFollower;

class FollowRulesDialog final : public QDialog {
  Q_OBJECT

 public:
  FollowRulesDialog(ForegroundFollower& follower, int languageIndex, QWidget* parent = nullptr);

  // The controls, for tests.
  QTableWidget& Table() { return *table_; }
  QPushButton& AddFrontButton() { return *addFront_; }
  QPushButton& RemoveButton() { return *remove_; }
  QComboBox& OthersChoice() { return *others_; }
  QLabel& NoWatcherNote() { return *note_; }
  // The profile chosen in a row (0..2).
  QComboBox* RowProfile(int row) const;

 private:
  void ShowRules(const AppRules& rules);
  void AddRow(const AppRule& rule);
  // The rules as the table and the others' choice show them, saved.
  void SaveShown();
  void ShowFollowState();

  ForegroundFollower& follower_;
  int languageIndex_;
  QTableWidget* table_ = nullptr;
  QPushButton* addFront_ = nullptr;
  QPushButton* remove_ = nullptr;
  QComboBox* others_ = nullptr;
  QLabel* note_ = nullptr;
  bool showing_ = false;  // filling the controls: their signals are not edits
  AppRules shown_;
};

}  // namespace tolvaren
