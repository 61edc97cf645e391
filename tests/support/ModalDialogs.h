#pragma once
// Answers the dialogs a test runs modally. A script waits for its dialog to
// be shown (an event filter on the application sees the Show), however long
// a busy machine takes to get there, and runs once the dialog's own loop
// runs; a dialog the script leaves open is cancelled. Once a test has
// scripted the next dialog (answerNext), one shown with no script waiting
// that is still open when its loop runs is cancelled and fails the test, so
// no test hangs on a dialog nobody answers.
//
// Only dialogs that run their own loop are answered: the wait windows a
// request shows are made modal by hand (setWindowModality) and are shown
// and hidden by the code that waits, so they are left alone.

#include "platform/MessageBox.h"
#include "platform/ui/CDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

class ModalDialogs : public QObject
{
public:
    using Script = std::function<void(QDialog*)>;
    using Match = std::function<bool(QDialog*)>;

    ModalDialogs() { qApp->installEventFilter(this); }
    ~ModalDialogs() override
    {
        qApp->removeEventFilter(this);
        EXPECT_EQ(unanswered(), 0) << "a dialog the test scripted was never shown";
    }
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    // The next dialog run modally that `match` takes (any, without one) is
    // handed to the script. An optional script is one the test allows for:
    // left unused, it is dropped without failing.
    void answerNext(Script script, Match match = {}, bool optional = false)
    {
        m_pending.append({std::move(match), std::move(script), optional});
        m_strict = true;
    }
    // The same for the next dialog of class D only.
    template <class D> void answerNext(std::function<void(D*)> script, bool optional = false)
    {
        answerNext([script = std::move(script)](QDialog* dialog) { script(qobject_cast<D*>(dialog)); },
                   [](QDialog* dialog) { return qobject_cast<D*>(dialog) != nullptr; }, optional);
    }
    // `act` runs on `dialog`, which the caller is about to run, once it is
    // up; what the dialog does afterwards is the caller's.
    void whenUp(QDialog& dialog, std::function<void()> act)
    {
        QDialog* wanted = &dialog;
        m_pending.prepend({[wanted](QDialog* shown) { return shown == wanted; },
                           [act = std::move(act)](QDialog*) { act(); }, false, wanted, false});
    }

    // After the caller's run of `dialog` ended: a dialog that ended before
    // its loop ran takes its script along.
    void forget(QDialog& dialog)
    {
        QDialog* gone = &dialog;
        m_pending.removeIf([gone](const Pending& p) { return p.dialog == gone; });
    }
    void dropOptional()
    {
        m_pending.removeIf([](const Pending& p) { return p.optional; });
    }

    // Scripts still waiting for their dialog; the optional ones are dropped.
    int unanswered()
    {
        int count = 0;
        for (const Pending& p : std::as_const(m_pending))
            count += p.optional ? 0 : 1;
        m_pending.clear();
        return count;
    }

    static bool RunsItsOwnLoop(const QDialog* dialog)
    {
        return dialog->isModal() && !dialog->testAttribute(Qt::WA_SetWindowModality);
    }
    static void Cancel(QDialog* dialog)
    {
        if (auto* window = qobject_cast<CDialog*>(dialog))
            window->EndDialog(IDCANCEL);
        else
            dialog->reject();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || !RunsItsOwnLoop(dialog))
            return false;
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (m_pending[i].match && !m_pending[i].match(dialog))
                continue;
            const Pending taken = m_pending.takeAt(i);
            // The show comes before the dialog's loop starts: ending the
            // dialog now would leave that loop running for ever.
            QTimer::singleShot(0, dialog, [dialog, taken] {
                if (!dialog->isVisible())
                    return;
                taken.script(dialog);
                if (taken.cancelLeftOpen && dialog->isVisible() && RunsItsOwnLoop(dialog))
                    Cancel(dialog);
            });
            return false;
        }
        if (m_strict) {
            // One that ends itself before its loop gets to this is no hang.
            QTimer::singleShot(0, dialog, [dialog] {
                if (!dialog->isVisible())
                    return;
                ADD_FAILURE() << "a dialog no script waited for was shown: " << dialog->metaObject()->className()
                              << " \"" << dialog->windowTitle().toStdString() << '"';
                Cancel(dialog);
            });
        }
        return false;
    }

private:
    struct Pending
    {
        Match match;
        Script script;
        bool optional = false;
        QDialog* dialog = nullptr; // the one dialog a whenUp script is for
        bool cancelLeftOpen = true;
    };
    QList<Pending> m_pending;
    bool m_strict = false;
};
