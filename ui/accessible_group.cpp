/*
 * Supplies the accessible interfaces that present a row of separate buttons as one group of radio
 * buttons. A factory installed in Qt chooses the interface for a group, a grouped button, a
 * picture or a window with groups, and leaves other objects to Qt. The interfaces hold no copy of
 * a group's members: they ask the group objects, found through a shared registry, at each call. Qt
 * keeps the interfaces it has made, so creating a group or marking a picture also drops unsuitable
 * earlier ones, and the next look-up goes through the factory.
 */
#include "ui/accessible_group.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QDialog>
#include <algorithm>
#include <map>
#include <set>

namespace tolvaren {
namespace {

// Groups enter in their constructor and leave in their destructor, so no pointer here outlives its
// group.
std::vector<AccessibleButtonGroup*>& Registry() {
  static std::vector<AccessibleButtonGroup*> groups;
  return groups;
}

// A caption as it is read: without the mnemonic marks ("&&" is one "&").
QString WithoutMnemonics(const QString& caption) {
  QString read;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Skips the mark and takes the character after it: "&Save" reads "Save" and "A && B" reads "A
    // & B". A single "&" at the very end has nothing to mark and is kept.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    read += caption[i];
  }
  return read;
}

class GroupAccessible final : public QAccessibleObject {
 public:
  explicit GroupAccessible(AccessibleButtonGroup* group) : QAccessibleObject(group) {}

  // The buttons' window, not the QObject parent given to the constructor, which may be another
  // object or null.
  QAccessibleInterface* parent() const override {
    return Group()->Window() ? QAccessible::queryAccessibleInterface(Group()->Window()) : nullptr;
  }
  int childCount() const override { return int(Group()->Buttons().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto buttons = Group()->Buttons();
    if (index < 0 || index >= int(buttons.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(buttons[std::size_t(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const auto buttons = Group()->Buttons();
    const auto found = std::find(buttons.begin(), buttons.end(), child->object());
    return found == buttons.end() ? -1 : int(found - buttons.begin());
  }
  // Takes screen coordinates, and gives null in the gaps between buttons; the window's childAt
  // relies on that.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QAbstractButton* button : Group()->Buttons()) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
      if (face && !face->state().invisible && face->rect().contains(x, y)) return face;
    }
    return nullptr;
  }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? Group()->Name() : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Grouping; }
  QAccessible::State state() const override {
    QAccessible::State state;
    const auto buttons = Group()->Buttons();
    // none_of is true for an empty list, so a group whose buttons have all gone counts as
    // invisible.
    state.invisible =
        std::none_of(buttons.begin(), buttons.end(), [](const QAbstractButton* button) { return button->isVisible(); });
    return state;
  }
  QRect rect() const override {
    QRect area;
    for (const QAbstractButton* button : Group()->Buttons()) {
      // Grows the area to enclose each visible button, gaps included: 20 wide buttons at x 10 and
      // x 40 give an area from x 10 that is 50 wide.
      if (button->isVisible()) area |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    }
    return area;
  }

 private:
  AccessibleButtonGroup* Group() const { return static_cast<AccessibleButtonGroup*>(object()); }
};

// One button of a group: a radio button, checked when it is the chosen one,
// pressed to choose it.
class GroupedButtonAccessible final : public QAccessibleWidget {
 public:
  explicit GroupedButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

  QAccessibleInterface* parent() const override {
    // The group may be destroyed while this interface lives on; the button then answers with its
    // ordinary parent again.
    if (AccessibleButtonGroup* group = AccessibleButtonGroup::GroupOf(widget()))
      return QAccessible::queryAccessibleInterface(group);
    return QAccessibleWidget::parent();
  }
  QString text(QAccessible::Text kind) const override {
    const QString told = QAccessibleWidget::text(kind);
    // A name Qt already supplies wins; the caption is only the fallback.
    return kind == QAccessible::Name && told.isEmpty() ? WithoutMnemonics(Button()->text()) : told;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // QAccessibleWidget knows nothing of button states, so they are filled in here.
    state.checkable = true;
    state.checked = Button()->isChecked();
    state.pressed = Button()->isDown();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action != pressAction()) return QAccessibleWidget::doAction(action);
    // click() sends the button's usual signals, so a choice made this way runs the same handlers
    // as one made with the mouse.
    if (Button()->isEnabled()) Button()->click();
  }

 private:
  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

// The window of one or more groups: its child list as Qt makes it, each
// group in the place of its first button and its other buttons left out.
class WindowWithGroupsAccessible final : public QAccessibleWidget {
 public:
  WindowWithGroupsAccessible(QWidget* window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

  int childCount() const override { return int(Entries().size()); }
  // The index counts entries, not Qt's children, so it has to be translated through the entry
  // before Qt is asked.
  QAccessibleInterface* child(int index) const override {
    const auto entries = Entries();
    if (index < 0 || index >= int(entries.size())) return nullptr;
    const Entry& entry = entries[std::size_t(index)];
    if (entry.group) return QAccessible::queryAccessibleInterface(entry.group);
    return QAccessibleWidget::child(entry.childIndex);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const auto entries = Entries();
    const auto* group = qobject_cast<AccessibleButtonGroup*>(child->object());
    const int childIndex = group ? -1 : QAccessibleWidget::indexOfChild(child);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Group entries carry childIndex -1, which is also what Qt returns for a stranger; without
      // the !group test an unrelated child would match the first group. A grouped button has no
      // entry of its own and gives -1.
      if (group ? entries[i].group == group : !entries[i].group && entries[i].childIndex == childIndex) return int(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The last child is drawn on top.
    for (int i = childCount() - 1; i >= 0; --i) {
      QAccessibleInterface* face = child(i);
      if (!face || !face->isValid() || face->state().invisible) continue;
      const bool group = qobject_cast<AccessibleButtonGroup*>(face->object()) != nullptr;
      // A group's rectangle also covers the gaps between its buttons, where another control may
      // lie, so a group counts as hit only when one of its buttons is.
      if (group ? face->childAt(x, y) != nullptr : face->rect().contains(x, y)) return face;
    }
    return nullptr;
  }

 private:
  struct Entry {
    int childIndex;  // in the child list Qt makes; -1 for a group
    AccessibleButtonGroup* group;
  };
  // Rebuilt at each call, so it follows buttons and groups that come and go. With Qt's children
  // title, A, B, C, OK and a group of A, B and C, the entries are child 0, the group and child 4,
  // which makes three.
  std::vector<Entry> Entries() const {
    std::map<int, AccessibleButtonGroup*> grouped;
    for (AccessibleButtonGroup* group : AccessibleButtonGroup::GroupsIn(widget())) {
      for (QAbstractButton* button : group->Buttons()) {
        // The base class must be named here and for childCount below: this class's own versions
        // call Entries and would recurse without end.
        const int index = QAccessibleWidget::indexOfChild(QAccessible::queryAccessibleInterface(button));
        if (index >= 0) grouped[index] = group;
      }
    }
    std::vector<Entry> entries;
    std::set<AccessibleButtonGroup*> placed;
    const int count = QAccessibleWidget::childCount();
    for (int i = 0; i < count; ++i) {
      const auto found = grouped.find(i);
      if (found == grouped.end()) {
        entries.push_back({i, nullptr});
      } else if (placed.insert(found->second).second) {
        // insert succeeds only the first time a group is met, which puts it where its first button
        // stood and drops the later ones.
        entries.push_back({-1, found->second});
      }
    }
    return entries;
  }
};

constexpr char kPictureProperty[] = "tolvarenPictureOnly";

// Returning null tells Qt to make the interface itself. The picture mark is tested before the
// button and window cases, so a marked control is a picture even if it is a button in a group.
QAccessibleInterface* MakeGroupAccessible(const QString&, QObject* object) {
  if (auto* group = qobject_cast<AccessibleButtonGroup*>(object)) return new GroupAccessible(group);
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (widget->property(kPictureProperty).toBool()) return new QAccessibleWidget(widget, QAccessible::Graphic);
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button && AccessibleButtonGroup::GroupOf(button))
    return new GroupedButtonAccessible(button);
  if (AccessibleButtonGroup::GroupsIn(widget).empty()) return nullptr;
  // The role has to be passed on, as QAccessibleWidget would otherwise take Client. QDialog is
  // tested first because a dialog is usually a window too.
  const QAccessible::Role role = qobject_cast<QDialog*>(widget) ? QAccessible::Dialog
                                 : widget->isWindow()           ? QAccessible::Window
                                                                : QAccessible::Client;
  return new WindowWithGroupsAccessible(widget, role);
}

void InstallFactory() {
  // The static's initialiser runs once, however many groups and pictures ask for the factory.
  static const bool installed = [] {
    QAccessible::installFactory(MakeGroupAccessible);
    return true;
  }();
  (void)installed;
}

// An interface made before the group was (its object's, as Qt makes it) is
// dropped, so that the next look-up makes the group's.
void Refresh(QObject* object, bool (*ours)(QAccessibleInterface*)) {
  if (!object) return;
  // The query also makes an interface where none existed; that one comes from the factory, passes
  // the test and stays.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  if (face && !ours(face)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

}  // namespace

AccessibleButtonGroup::AccessibleButtonGroup(const std::vector<QAbstractButton*>& buttons, QObject* parent)
    : QObject(parent) {
  InstallFactory();
  for (QAbstractButton* button : buttons) {
    if (!button) continue;
    buttons_.emplace_back(button);
    // The first button that is not null decides the window; the others are expected to share it.
    if (!window_) window_ = button->parentWidget();
  }
  // Registered before the refreshes, because the factory consults the registry for any interface
  // made during them.
  Registry().push_back(this);
  // With a second group in the same window the interface is already of the right class and stays;
  // it finds the new group through the registry.
  Refresh(window_,
          [](QAccessibleInterface* face) { return dynamic_cast<WindowWithGroupsAccessible*>(face) != nullptr; });
  for (QAbstractButton* button : Buttons())
    Refresh(button, [](QAccessibleInterface* face) { return dynamic_cast<GroupedButtonAccessible*>(face) != nullptr; });
}

// Interfaces still in use notice at their next call: the window lists the buttons singly again.
AccessibleButtonGroup::~AccessibleButtonGroup() { std::erase(Registry(), this); }

void AccessibleButtonGroup::SetName(const QString& name) {
  if (name == name_) return;
  // Stored before the event goes out, since a listener may ask for the name while handling it.
  name_ = name;
  if (QAccessible::isActive()) {
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
  }
}

std::vector<QAbstractButton*> AccessibleButtonGroup::Buttons() const {
  std::vector<QAbstractButton*> alive;
  for (const QPointer<QAbstractButton>& button : buttons_) {
    // Deleted buttons are skipped and the rest move up: once the first of three has gone, the
    // second has index 0.
    if (button) alive.push_back(button.data());
  }
  return alive;
}

AccessibleButtonGroup* AccessibleButtonGroup::GroupOf(const QObject* button) {
  for (AccessibleButtonGroup* group : Registry()) {
    for (const QPointer<QAbstractButton>& member : group->buttons_) {
      if (member && member.data() == button) return group;
    }
  }
  return nullptr;
}

std::vector<AccessibleButtonGroup*> AccessibleButtonGroup::GroupsIn(const QObject* window) {
  std::vector<AccessibleButtonGroup*> groups;
  for (AccessibleButtonGroup* group : Registry()) {
    // A group whose window has gone holds null, and without the first test it would match a null
    // argument.
    if (window && group->window_ == window) groups.push_back(group);
  }
  return groups;
}

void ShowAsPicture(QWidget& control) {
  InstallFactory();
  control.setFocusPolicy(Qt::NoFocus);
  // Set before Refresh, as the factory reads this mark to choose the picture interface.
  control.setProperty(kPictureProperty, true);
  // Pictures use plain QAccessibleWidget, so the role, not the class, tells whether the interface
  // is the wanted one.
  Refresh(&control, [](QAccessibleInterface* face) { return face->role() == QAccessible::Graphic; });
}

}  // namespace tolvaren
