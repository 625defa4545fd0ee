// Control ids: every control of a skinned window keeps the numeric id its
// window's behaviour tables use (1022 is Esc, 1 is OK ...). The id is held as
// a widget property so that any Qt widget can carry one.
#pragma once

class QWidget;

namespace tolvaren {

void SetControlId(QWidget* control, int id);
// The control's id, or -1 when none was set.
int ControlId(const QWidget* control);
// The first descendant of `parent` carrying `id`, or nullptr.
QWidget* FindControl(const QWidget* parent, int id);

}  // namespace tolvaren
