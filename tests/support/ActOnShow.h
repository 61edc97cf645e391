#pragma once
// Does something from the window's own events once the application's status
// window saying a given text comes up: what the user, or another part of
// the program, does while a wait for a look runs. Installed on the
// application while it lives; it acts once.

#include "app/kestStatusDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class ActOnShow : public QObject
{
public:
    ActOnShow(QString text, std::function<void()> act) : m_text(std::move(text)), m_act(std::move(act))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ActOnShow() override { QCoreApplication::instance()->removeEventFilter(this); }
    ActOnShow(const ActOnShow&) = delete;
    ActOnShow& operator=(const ActOnShow&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<kestStatusDialog*>(watched);
        if (window && event->type() == QEvent::Show && m_act && window->m_strText == m_text)
            QMetaObject::invokeMethod(
                this,
                [this, act = std::exchange(m_act, {})] {
                    act();
                    acted = true;
                },
                Qt::QueuedConnection);
        return false;
    }
    // Whether it acted.
    bool acted = false;

private:
    QString m_text;
    std::function<void()> m_act;
};
