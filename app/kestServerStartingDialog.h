#pragma once
// The window shown while the vault server is still starting, and the wait
// that polls the server until it is ready or the user cancels.

#include "app/kestWaitDialog.h"

#include <functional>

class QPushButton;

class kestServerStartingDialog : public kestWaitDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 169;

    explicit kestServerStartingDialog(QWidget* parent);

    bool OnInitDialog() override;
    void UpdateStartupStatus(int low, int high, int position, int phase);
    // The string of a start-up phase; 677 for a phase without its own.
    static unsigned int PhaseStringId(int phase);

    QString m_strPhase;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pPhaseText = nullptr;
    int m_bFirstShow = 0;
};

// Asks the server how its start goes: fills ready, low, high, position and
// phase when it answers, leaves them alone when it does not.
using ServerStartupQuery = std::function<void(int* ready, int* low, int* high, int* position, int* phase)>;

// Shows the starting window and asks again every intervalMs until the server
// is ready or the user cancels; returns whether the server became ready.
// The window keeps the rest of the program's windows from input while it
// waits, and a wait asked for while another one runs is refused (false),
// since the events it dispatches could otherwise start a second one.
bool WaitForServerStart(QWidget* parent, const ServerStartupQuery& query, int intervalMs = 1000);
