#pragma once
// Presses Cancel on the application's status window as soon as it comes
// up, from the window's own events: a wait for a look that never answers
// ends as the user ends it. Installed on the application.

#include "app/kestStatusDialog.h"
#include "platform/ShellLook.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CancelOnShow : public QObject
{
public:
    // With `only`, the status windows that say anything else are left to
    // end on their own: on a busy machine any wait may last long enough
    // to show one.
    explicit CancelOnShow(QString only = QString()) : m_only(std::move(only)) {}
    ~CancelOnShow() override { ShellLook::SetLookEndedHook({}); }

    // Cancel waits, once the window is up, until every look waited for with
    // the silent one has ended, so that it gives up the silent look alone
    // however long a busy machine takes over the others.
    void WaitForTheOtherLooks()
    {
        m_othersEnded = false;
        ShellLook::SetLookEndedHook([this](int going) {
            // A wait of one look alone is no wait for the silent one.
            if (going != 1 || m_othersEnded)
                return;
            m_othersEnded = true;
            cancelOnceBoth();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<kestStatusDialog*>(watched);
        if (window && event->type() == QEvent::Show) {
            texts << window->m_strText;
            if (!m_only.isEmpty() && window->m_strText != m_only)
                return false;
            ++shown;
            text = window->m_strText;
            m_window = window;
            cancelOnceBoth();
        }
        return false;
    }
    // The status windows cancelled, and what the last of them said.
    int shown = 0;
    QString text;
    // What each status window shown said, in turn.
    QStringList texts;

private:
    void cancelOnceBoth()
    {
        if (!m_window || !m_othersEnded)
            return;
        if (auto* cancel = m_window->findChild<QAbstractButton*>(QStringLiteral("1350")))
            QMetaObject::invokeMethod(cancel, &QAbstractButton::click, Qt::QueuedConnection);
        m_window = nullptr;
    }
    QString m_only;
    QPointer<kestStatusDialog> m_window;
    bool m_othersEnded = true;
};
