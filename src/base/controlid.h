#pragma once
// A control's resource id as its object name, by which scripts and tests find it.
#include <QObject>
#include <QString>

template <typename W> W* WithControlId(W* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}
