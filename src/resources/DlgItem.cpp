#include "resources/DlgItem.h"

#include <QVariant>

void SetCtrlId(QWidget* control, int id)
{
    control->setProperty(kCtrlIdProperty, id);
    if (id != 0 && control->objectName().isEmpty())
        control->setObjectName(QString("ctrl%1").arg(id));
}

int GetCtrlId(const QWidget* control)
{
    if (!control)
        return 0;
    const QVariant v = control->property(kCtrlIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

QWidget* GetDlgItem(const QWidget* parent, int id)
{
    if (!parent || id == 0)
        return nullptr;
    const auto children = parent->findChildren<QWidget*>();
    for (QWidget* w : children)
        if (GetCtrlId(w) == id)
            return w;
    return nullptr;
}
