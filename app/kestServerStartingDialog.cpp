/*
 * Drives the server-starting window, which maps a start-up phase to a string id and shows that
 * phase's text over a progress range. WaitForServerStart queries the server on a timer inside a
 * local event loop until it reports ready or the user cancels. The window's WaitOnNetwork scope
 * lets a query that is blocked on the network also see Cancel.
 */
#include "app/kestServerStartingDialog.h"

#include "app/CKestServerAdminApp.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

kestServerStartingDialog::kestServerStartingDialog(QWidget* parent) : kestWaitDialog(IDD, 1563, 1558, 1559, parent)
{
    // The first show plays the animation in place of the bar; OnInitDialog arms this flag.
    m_pShowFlag = &m_bFirstShow;
}

bool kestServerStartingDialog::OnInitDialog()
{
    m_bFirstShow = 1;
    return kestWaitDialog::OnInitDialog();
}

void kestServerStartingDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, 2, m_pCancel);
    DDX_Control(pDX, 1559, m_pPhaseText);
    DDX_Text(pDX, 1559, m_strPhase);
}

unsigned int kestServerStartingDialog::PhaseStringId(int phase)
{
    // Phases 1 to 19 map onto consecutive ids, so phase 3 gives 680.
    if (phase >= 1 && phase <= 19)
        return 677 + unsigned(phase);
    if (phase == 20)
        return 749;
    if (phase == 21)
        return 750;
    return 677;
}

void kestServerStartingDialog::UpdateStartupStatus(int low, int high, int position, int phase)
{
    SetProgress(low, high, position);
    m_strPhase = CKestServerAdminApp::LoadString(PhaseStringId(phase));
    SetDlgItemText(1559, m_strPhase);
}

bool WaitForServerStart(QWidget* parent, const ServerStartupQuery& query, int intervalMs)
{
    static bool waiting = false;
    // A re-entrant call, which events dispatched by the loop below could cause, returns false at
    // once.
    if (waiting)
        return false;
    waiting = true;
    struct Done
    {
        // Clears the guard on every return path.
        ~Done() { waiting = false; }
    } done;

    kestServerStartingDialog window(parent);
    window.Create();
    // A status question to a silent server must not freeze the window.
    const Socket::WaiterScope network = window.WaitOnNetwork();
    window.ShowWindow(SW_SHOW);
    // These defaults are shown if the first query gets no answer and fills nothing.
    int ready = 0, low = 0, high = 100, position = 0, phase = 1;
    query(&ready, &low, &high, &position, &phase);

    // One round: the cancel flag, then the progress; the next question goes
    // out when the timer fires. The event loop keeps the window live in between.
    QEventLoop loop;
    QTimer timer;
    // A negative interval is clamped to 0.
    timer.setInterval(std::max(0, intervalMs));
    bool cancelled = false;
    const auto round = [&] {
        if (ready) {
            loop.quit();
            return;
        }
        if (network.Cancelled() || window.PollCancel() == 1) {
            cancelled = true;
            loop.quit();
            return;
        }
        window.UpdateStartupStatus(low, high, position, phase);
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        query(&ready, &low, &high, &position, &phase);
        round();
    });
    // The first round runs at once on the first answer, so a server that is already ready never
    // enters the loop.
    round();
    if (!ready && !cancelled) {
        timer.start();
        loop.exec();
        timer.stop();
    }
    window.ShowWindow(SW_HIDE);
    window.DestroyWindow();
    return ready != 0;
}
