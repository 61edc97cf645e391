#pragma once
// Every request the window's thread waits on runs behind the contacting
// window, whichever page or dialog makes it: the wait cursor at once, the
// window with its Cancel once the wait has lasted about half a second. Until
// then nothing is dispatched (input waits in its queue); from then on the
// windows keep painting and the window, being modal, blocks input to the
// rest of the program's windows. Cancel gives
// the exchange up and closes the window, and every request after it fails at
// once until the application lets them through again; a request let through
// then shows a window of its own.

#include "platform/Socket.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class kestContactingServerDialog;

// Whether the vault has moved no byte, as a count of transfers looked at
// now and then shows, for as long as a request waits before its window
// comes up: what a wait window then says ("has not answered for a while"),
// until bytes move again.
class kestVaultSilence
{
public:
    // True when the silence began or ended with this look.
    bool Look(quint64 transfers);
    bool IsSilent() const { return m_bSilent; }

private:
    quint64 m_nTransfers = 0;
    QElapsedTimer m_quiet;
    bool m_bSilent = false;
};

class kestRequestWait : public QObject, public Socket::WaitHook
{
    Q_OBJECT
public:
    static constexpr int kWindowDelayMs = 500;

    // serverName gives the name the window shows; onCancel runs when the
    // user gives a wait up, onCommandEnded once the thread is idle after that
    // (the command whose wait was given up has ended).
    kestRequestWait(std::function<QString()> serverName, std::function<void()> onCancel,
                    std::function<void()> onCommandEnded = {});
    ~kestRequestWait() override;

    // Takes the calling thread's waits until it is destroyed.
    void Install();

    // While set, the thread's requests fail at once and connect to nothing.
    void SetAbandoned(bool abandoned) { m_bAbandoned = abandoned; }

    // The window while it is up, else null.
    kestContactingServerDialog* Window() const;

    bool Abandoned() override { return m_bAbandoned; }
    void WaitBegins() override;
    bool Poll() override;
    void WaitEnds() override;

private:
    void showWindow();
    void closeWindow();
    // Once no wait is running any more: the window goes, the cursor comes back.
    void idle();

    std::function<QString()> m_serverName;
    std::function<void()> m_onCancel;
    std::function<void()> m_onCommandEnded;
    QPointer<kestContactingServerDialog> m_pWindow;
    QElapsedTimer m_clock;
    bool m_bInstalled = false;
    bool m_bAbandoned = false;
    bool m_bBusy = false;
    bool m_bIdlePosted = false;
    bool m_bCancelled = false;
    int m_nDepth = 0;
};
