#pragma once
// Runs the progress window of a long server operation while a worker thread
// polls the server's vault status about every half second, then shows how
// the operation ended. The operation itself was started by the caller; a
// Cancel only closes the window and the server goes on.

#include "app/kestVaultStatusProgressDialog.h"
#include "protocol/kestError.h"

#include <QString>

#include <atomic>

class kestConnection;

struct kestVaultStatusTexts
{
    QString m_strSuccess;
    QString m_strFailure;
    QString m_strWindowTitle;
    // Shown while a poll has gone unanswered for as long as a request of the
    // window's own waits before its contacting window comes up; empty: the
    // window keeps its last text.
    QString m_strSilent;
    bool m_bCloseWhenDone = false;
};

class kestVaultStatus
{
public:
    kestVaultStatus();
    virtual ~kestVaultStatus();
    kestVaultStatus(const kestVaultStatus&) = delete;
    kestVaultStatus& operator=(const kestVaultStatus&) = delete;

    // Shows the window until the operation has ended (and, without close
    // when done, until the user closes it); returns once the worker has
    // ended. False without a connection, or when the window could not be
    // made at all.
    bool Run(kestConnection* connection, const kestVaultStatusTexts& texts);

    // After Run: whether the window saw the operation end, and its error
    // (0 after a success). Written by the worker before it ends, read after
    // Run has joined it.
    bool HasEnded() const { return m_bEnded.load(); }
    const kestError& GetError() const { return m_error; }
    // After Run: the error of a poll that got no answer. Such a poll ends
    // the window at once and says nothing of the operation, which may have
    // ended either way or still be running: the caller finds out.
    const kestError& GetRequestError() const { return m_requestError; }
    // After Run: the user gave up on a silent server, not merely on the
    // window. Cancel was pressed while the poll under way had gone
    // unanswered that long (an answer that came before the click counts,
    // though the window still said the server was silent), or the window
    // went otherwise while it had.
    bool ClosedOnASilentServer() const { return m_bClosedSilent.load(); }

    kestVaultStatusProgressDialog m_dialog;
    kestVaultStatusTexts m_texts;
    // The pause between two polls; set before Run.
    int m_nPollPauseMs = 500;

private:
    void workerThread();

    std::atomic<bool> m_bEnded{false};
    // Set once the window has gone: the worker's waits give up at once.
    std::atomic<bool> m_bStop{false};
    // The poll under way has gone unanswered past the delay.
    std::atomic<bool> m_bSilent{false};
    std::atomic<bool> m_bClosedSilent{false};
    // Whether the user pressed Cancel, and whether the poll under way had
    // gone unanswered past the delay as they did.
    std::atomic<bool> m_bCancelled{false};
    std::atomic<bool> m_bSilentAtCancel{false};
    kestError m_error;
    kestError m_requestError;

    // The connection the worker polls: one runner is active at a time.
    static std::atomic<kestConnection*> s_pConnection;
};
