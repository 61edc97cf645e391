#include "app/kestVaultStatus.h"

#include "app/ResourceLibrary.h"
#include "app/kestRequestWait.h"
#include "model/kestVaultStatusInfo.h"
#include "platform/Socket.h"
#include "protocol/kestConnection.h"

#include <QElapsedTimer>

#include <thread>

namespace {

// How long the worker gives the window to answer that it is still up.
constexpr int kWindowCheckMs = 100;

} // namespace

std::atomic<kestConnection*> kestVaultStatus::s_pConnection{nullptr};

kestVaultStatus::kestVaultStatus()
{
    s_pConnection.store(nullptr);
    // The click decides: the vault was silent if the poll under way had gone
    // unanswered that long then. An answer that came before it, which the
    // window had not shown yet, lets the caller go on; one that came after
    // does not send it back to the vault the user gave up on.
    QObject::connect(&m_dialog, &kestVaultStatusProgressDialog::cancelPressed, &m_dialog, [this] {
        m_bCancelled.store(true);
        m_bSilentAtCancel.store(m_bSilent.load());
    });
}

kestVaultStatus::~kestVaultStatus() = default;

bool kestVaultStatus::Run(kestConnection* connection, const kestVaultStatusTexts& texts)
{
    if (!connection)
        return false;
    m_texts = texts;
    m_bEnded.store(false);
    m_bStop.store(false);
    m_bSilent.store(false);
    m_bClosedSilent.store(false);
    m_bCancelled.store(false);
    m_bSilentAtCancel.store(false);
    m_error = kestError();
    m_requestError = kestError();
    s_pConnection.store(connection);
    // Template 104 and string 501 come from the UI-utility set while the
    // window runs; the module current before comes back afterwards.
    const ResourceModuleScope previousModule;
    if (!LoadUiUtilResourceLibrary())
        return false;
    // No window is up yet; an abandon of a former run is forgotten.
    m_dialog.m_startEvent.Reset();
    std::thread worker(&kestVaultStatus::workerThread, this);
    const int result = m_dialog.DoModal();
    // The window is gone. A worker that never saw it up (a window that could
    // not be made, or one cancelled before the worker looked) would wait for
    // it for ever: release it.
    m_dialog.m_startEvent.Abandon();
    // A poll under way is given up too, so a silent server keeps the
    // window's thread no longer than one wait's slice.
    m_bStop.store(true);
    worker.join();
    if (m_bCancelled.load())
        m_bClosedSilent.store(m_bSilentAtCancel.load());
    return result != -1;
}

void kestVaultStatus::workerThread()
{
    // Every socket wait of this thread asks the flag about every 50 ms, and
    // notes when the poll in hand has waited as long as the window's own
    // requests wait before they show that the server is not answering.
    QElapsedTimer pollClock;
    const Socket::WaiterScope stop([this, &pollClock] {
        if (!m_bSilent.load() && pollClock.isValid() && pollClock.elapsed() >= kestRequestWait::kWindowDelayMs) {
            m_bSilent.store(true);
            if (!m_texts.m_strSilent.isEmpty())
                m_dialog.PostStatusText(m_texts.m_strSilent);
        }
        return m_bStop.load();
    });
    CEvent& windowUp = m_dialog.m_startEvent;
    if (windowUp.Wait(CEvent::kInfinite) != CEvent::Signalled)
        return;
    m_dialog.PostCaption(m_texts.m_strWindowTitle);

    kestVaultStatusInfo info;
    kestError requestError;
    for (;;) {
        info = kestVaultStatusInfo();
        kestConnection* connection = s_pConnection.load();
        pollClock.start();
        requestError = connection ? connection->GetVaultStatus(&info) : kestError(-1);
        pollClock.invalidate();
        // Answered: a Cancel from here on gives up no silent vault.
        if (requestError.IsNoError())
            m_bSilent.store(false);
        if (m_bStop.load()) {
            // Given up with the window: a poll the server had left unanswered
            // that long says the server itself is silent.
            m_bClosedSilent.store(m_bSilent.load() && !requestError.IsNoError());
            return;
        }
        m_bSilent.store(false);
        // No answer says nothing of the operation: neither the failure text
        // nor the success text would be true. The caller asks the vault.
        if (!requestError.IsNoError()) {
            m_requestError = requestError;
            m_dialog.PostEndModalLoop(0);
            return;
        }
        const bool running = info.GetRequest() != 0;
        qint32 position = 0, maximum = 0;
        info.GetProgress(position, maximum);
        m_dialog.PostProgress(position, maximum);

        if (windowUp.Wait(kWindowCheckMs) != CEvent::Signalled) {
            m_dialog.PostEndModalLoop(0);
            return;
        }
        QString text;
        info.GetValue(text);
        m_dialog.PostStatusText(text);
        // The pause ends early when the window goes, so a Cancel is seen at once.
        if (windowUp.WaitForReset(m_nPollPauseMs)) {
            m_dialog.PostEndModalLoop(0);
            return;
        }
        if (!running)
            break;
    }

    kestError error;
    info.GetError(error);
    m_error = error;
    m_bEnded.store(true);
    m_dialog.PostStatusText(error.IsNoError() ? m_texts.m_strSuccess : m_texts.m_strFailure);
    m_dialog.PostProgressComplete();
    if (m_texts.m_bCloseWhenDone)
        m_dialog.PostEndModalLoop(0);
    else
        m_dialog.PostCloseCaption();
}
