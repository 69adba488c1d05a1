#pragma once
// Controls by number: every control of a form carries its id in the dynamic
// property "ctrlId".
#include <QWidget>

inline constexpr const char* kCtrlIdProperty = "ctrlId";

void SetCtrlId(QWidget* control, int id);
// The control's id; 0 when it has none.
int GetCtrlId(const QWidget* control);
// The first descendant of parent with that id, or nullptr.
QWidget* GetDlgItem(const QWidget* parent, int id);

template <class T>
T* GetDlgItemAs(const QWidget* parent, int id)
{
    return qobject_cast<T*>(GetDlgItem(parent, id));
}
