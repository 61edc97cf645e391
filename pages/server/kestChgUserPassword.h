#pragma once
// Asks for a password alone: at most 12 characters, and an empty one only
// after the administrator confirms it. The second text is not checked.

#include "pages/server/kestNameDialogBase.h"

class kestChgUserPassword : public kestNameDialogBase
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 710;
    static constexpr int kMaxPassword = 12;
    explicit kestChgUserPassword(QWidget* parent = nullptr);

    QString m_strPassword;
    QString m_strSecond;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
