#pragma once
// The administrator's login to a vault server: checks the input, points
// both connections at the server, logs in on the request port and then on
// the admin port, waits for a server that is still starting, and hands a
// needed client update back. With the vault's Windows authentication on,
// the account and logon domain of the desktop user stand in for the typed
// name and password.

#include "platform/ui/CDialog.h"

class QCheckBox;
class QFocusEvent;
class QLabel;
class QLineEdit;

class kestLoginDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 714;
    static constexpr int kMaxPassword = 12;

    explicit kestLoginDialog(QWidget* parent);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;
    void OnServerKillFocus();
    void OnRememberUserClicked();
    void OnHelpButton();
    void OnAboutButton();

    bool IsUpdateKind2() const { return m_nUpdateKind == 2; }
    bool IsNoUpdate() const { return m_nUpdateKind == 0; }

    QString m_strUser;
    QString m_strPassword;
    QString m_strServer;
    QString m_strDomain;
    int m_bRememberPassword = 0;
    int m_bRememberUser = 0;
    int m_nUpdateKind = 0;
    QString m_strLastServer;
    int m_bWindowsMode = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Texts for a contact that ended on the network instead of with the
    // server's answer; each names the server and the port.
    static constexpr int kUnreachableText = 9131;
    static constexpr int kSilentText = 9132;
    static constexpr int kNameNotFoundText = 9133;
    static constexpr int kRefusedText = 9134;
    static constexpr int kNameServerSilentText = 9135;
    // What the thread's last network failure says of the server; empty when
    // there was none, or the user cancelled.
    static QString networkFailureText(const QString& server);
    // Shows why the last request failed on the network, or nothing when the
    // user cancelled; false when the server did answer.
    bool reportNetworkFailure(const QString& server);
    // Contacts a newly typed server behind the contacting window and takes
    // the mode its settings ask for; false when the user cancelled, or when
    // it could not be contacted, which is told.
    bool contactServer(const QString& server);
    // Whether the focus leaving the server field is the user leaving it.
    bool leavesServerField(const QFocusEvent* event) const;

    // The note beside the remember-password box and its text.
    static constexpr unsigned int kStoreNoteId = 1481;
    static constexpr unsigned int kNoStoreText = 9470;
    // Without a secret store the box stays off, and the note says why.
    void applyStoreRule();

    void enterWindowsMode();
    void enterPasswordMode(bool afterContact);
    void applyRememberRules();
    QString field(QLineEdit* edit) const;
    // The focus on a field the server refused, its text selected.
    void retype(QLineEdit* edit);

    QCheckBox* m_pRememberUser = nullptr;
    QCheckBox* m_pRememberPassword = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pDomain = nullptr;
    QLabel* m_pFirstLabel = nullptr;
    QLabel* m_pSecondLabel = nullptr;
    QLabel* m_pStoreNote = nullptr;
    // Asked once when the dialog opens.
    bool m_bStoreAnswers = true;
    // While the dialog waits on the server itself.
    bool m_bContacting = false;
    // What the dialog was given, for the remember rules.
    QString m_givenUser;
    QString m_givenPassword;
    QString m_givenServer;
};

// The desktop user's account name and logon domain; both left alone when
// they cannot be had.
void GetWindowsUserAndDomain(QString& account, QString& domain);
