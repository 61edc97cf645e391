#pragma once
// The window shown while the program waits on the server: the login's
// contact with a newly typed server, the start-up's first contact and any
// request of the window's thread that lasts. Once the vault has moved no
// byte for as long as such a request waits before this window comes up, the
// window says that it has not answered for a while, until bytes move again.

#include "app/kestRequestWait.h"
#include "app/kestWaitDialog.h"

class QPushButton;

class kestContactingServerDialog : public kestWaitDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 170;

    explicit kestContactingServerDialog(QWidget* parent);

    bool OnInitDialog() override;
    // An empty server name leaves the text as it was.
    void UpdateProgress(const QString& server, int low, int high, int position);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPolled() override;

private:
    void showText();

    QPushButton* m_pCancel = nullptr;
    int m_bFirstShow = 0;
    // What the window says of the contact, without the silence.
    QString m_strText;
    // The thread's transfers, as the polls see them.
    kestVaultSilence m_silence;
};
