#pragma once
// Counts the paint events of the contacting window and its controls, so a
// test sees that the window kept painting while its thread waited.

#include "app/kestContactingServerDialog.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget &&
            qobject_cast<kestContactingServerDialog*>(widget->window()))
            ++paints;
        return false;
    }
};
