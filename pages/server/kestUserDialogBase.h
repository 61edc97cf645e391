#pragma once
// The add-user and change-user dialogs: the login name, the password, the
// descriptive texts and the optional custom-property restriction (a text
// and one of the vault's own properties). The password field is masked;
// the 12-character limit applies to what is typed, so a longer password
// the record brings is sent back unchanged when it is not touched.

#include "pages/server/kestNameDialogBase.h"

class QComboBox;

class kestUserDialogBase : public kestNameDialogBase
{
    Q_OBJECT
public:
    static constexpr int kMaxPassword = 12;

    bool OnInitDialog() override;

    QString m_strPassword;
    QString m_strDisplayName;
    QString m_strEmail;
    QString m_strComment;
    // 1: no restriction; 0: restricted by the text and the property.
    int m_nRestriction = 1;
    QString m_strRestriction;
    QString m_strProperty;

protected:
    struct Ids
    {
        int name, reference, password, display, email, comment, noRestriction, restricted, text, property;
        unsigned int emptyNameStringId;
        bool checkRestrictionText;
    };
    kestUserDialogBase(unsigned int templateId, const Ids& ids, QWidget* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void setRestriction(int choice);
    static bool windowsAuthentication();

    Ids m_ids;
    // The password as the caller gave it, before anything was typed.
    QString m_strGivenPassword;
};
