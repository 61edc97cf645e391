#pragma once
// Presses Cancel on the application's status window as soon as it comes
// up, from the window's own events: a wait for a look that never answers
// ends as the user ends it. Installed on the application.

#include "app/kestStatusDialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

class CancelOnShow : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<kestStatusDialog*>(watched);
        if (window && event->type() == QEvent::Show) {
            ++shown;
            text = window->m_strText;
            texts << text;
            if (auto* cancel = window->findChild<QAbstractButton*>(QStringLiteral("1350")))
                QMetaObject::invokeMethod(cancel, &QAbstractButton::click, Qt::QueuedConnection);
        }
        return false;
    }
    int shown = 0;
    // What the last status window said, and each in turn.
    QString text;
    QStringList texts;
};
