/*
 * Tags widgets with a numeric id held in a dynamic property and looks them up by it.
 */
#include "ui/control_id.h"

#include <QVariant>
#include <QWidget>

namespace tolvaren {
namespace {
constexpr const char* kIdProperty = "tolvarenControlId";
}

void SetControlId(QWidget* control, int id) { control->setProperty(kIdProperty, id); }

int ControlId(const QWidget* control) {
  const QVariant v = control->property(kIdProperty);
  return v.isValid() ? v.toInt() : -1;
}

QWidget* FindControl(const QWidget* parent, int id) {
  // Searches nested children too; with duplicate ids the first found wins.
  const auto children = parent->findChildren<QWidget*>();
  for (QWidget* child : children) {
    if (ControlId(child) == id) return child;
  }
  return nullptr;
}

}  // namespace tolvaren
