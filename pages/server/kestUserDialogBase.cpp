/*
 * Base for the add-user and change-user dialogs, which differ only in the control ids and options
 * passed in Ids. DoDataExchange moves the texts between the members and those controls.
 * OnInitDialog remembers the caller's password, sets up the masked field, and fills the property
 * list with the vault's non-system custom properties. It then picks the restriction choice from
 * the incoming texts. OnOK checks the name, asks before an empty password, trims the texts and
 * requires a property when restricted.
 */
#include "pages/server/kestUserDialogBase.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestCustPropDefsInfo.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {
constexpr unsigned int kEmptyPasswordStringId = 107;
constexpr unsigned int kCustPropReadStringId = 163;
constexpr unsigned int kNoPropertyStringId = 568;
constexpr unsigned int kNoRestrictionTextStringId = 569;
} // namespace

kestUserDialogBase::kestUserDialogBase(unsigned int templateId, const Ids& ids, QWidget* parent)
    : kestNameDialogBase(templateId, ids.name, ids.emptyNameStringId, 0, parent), m_ids(ids)
{
    OnCommand(ids.noRestriction, [this] { setRestriction(1); });
    OnCommand(ids.restricted, [this] { setRestriction(0); });
}

// Without the app, Windows authentication counts as off.
bool kestUserDialogBase::windowsAuthentication()
{
    const CKestServerAdminApp* app = KestApp();
    return app && app->m_globalSettings.m_WindowsAuthenticationEnabled != 0;
}

void kestUserDialogBase::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, m_ids.name, m_strName);
    // A zero reference id marks the dialog with no old-name control, which is the add dialog.
    if (m_ids.reference)
        DDX_Text(pDX, m_ids.reference, m_strOldName);
    DDX_Text(pDX, m_ids.password, m_strPassword);
    // Only a typed password is held to the limit.
    if (pDX->m_bSaveAndValidate && m_strPassword != m_strGivenPassword)
        DDV_MaxChars(pDX, m_strPassword, kMaxPassword);
    DDX_Text(pDX, m_ids.display, m_strDisplayName);
    DDX_Text(pDX, m_ids.email, m_strEmail);
    DDX_Text(pDX, m_ids.comment, m_strComment);
    DDX_Text(pDX, m_ids.text, m_strRestriction);
    DDX_CBString(pDX, m_ids.property, m_strProperty);
}

bool kestUserDialogBase::OnInitDialog()
{
    // Captured first, so that every later comparison is against what the caller put in, before any
    // typing.
    m_strGivenPassword = m_strPassword;
    kestNameDialogBase::OnInitDialog();
    if (auto* password = GetDlgItemAs<QLineEdit>(m_ids.password)) {
        password->setEchoMode(QLineEdit::Password);
        // With a 20-character stored password the limit becomes 20, so the widget does not cut the
        // untouched text to 12.
        password->setMaxLength(qMax<int>(kMaxPassword, int(m_strGivenPassword.size())));
        password->setText(m_strGivenPassword);
        if (windowsAuthentication()) {
            password->clear();
            password->setEnabled(false);
        }
    }
    // A new user starts without a restriction text, unless the dialog comes
    // back after a refusal with what was typed.
    if (!m_ids.reference && m_strName.isEmpty())
        SetDlgItemText(m_ids.text, QString());

    auto* properties = GetDlgItemAs<QComboBox>(m_ids.property);
    if (properties) {
        properties->clear();
        // The empty first entry stands for "no property" and is never a match in the search below.
        properties->addItem(QString());
        kestCustPropDefsInfo defs;
        CKestServerAdminApp* app = KestApp();
        // Without the app the result is nonzero: the list keeps only the empty entry, and no
        // message is shown.
        const int result = app ? app->m_adminConnection.GetCustPropInfo(defs) : 13;
        if (result != 0) {
            if (app)
                app->MsgServerError(this, result, CKestServerAdminApp::LoadString(kCustPropReadStringId));
        } else {
            defs.ResetIterator();
            while (const kestCustPropDefEntry* entry = defs.GetNext())
                if (entry->GetSystem() == 0)
                    properties->addItem(entry->GetName());
        }
    }

    // Restricted only when both the text and the property arrived; either one empty opens with no
    // restriction.
    if (!m_strRestriction.isEmpty() && !m_strProperty.isEmpty()) {
        setRestriction(0);
        if (properties) {
            // The list's prefix search, after the empty first entry.
            for (int i = 1; i < properties->count(); ++i) {
                // A stored "Proj" selects the first property starting with it in any case, such as
                // "Project Code".
                if (properties->itemText(i).startsWith(m_strProperty, Qt::CaseInsensitive)) {
                    properties->setCurrentIndex(i);
                    break;
                }
            }
        }
    } else {
        setRestriction(1);
        if (properties && m_ids.reference)
            properties->setCurrentIndex(0);
    }
    // The reference name is the user dialogs' own: an unchanged login name
    // is no refusal here.
    return StartOnName(m_ids.reference);
}

void kestUserDialogBase::setRestriction(int choice)
{
    // The text and property controls are enabled only for choice 0, so unrestricted values cannot
    // be edited.
    m_nRestriction = choice;
    if (auto* none = GetDlgItemAs<QRadioButton>(m_ids.noRestriction))
        none->setChecked(choice == 1);
    if (auto* restricted = GetDlgItemAs<QRadioButton>(m_ids.restricted))
        restricted->setChecked(choice == 0);
    for (int id : {m_ids.text, m_ids.property})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(choice == 0);
}

void kestUserDialogBase::OnOK()
{
    if (TrimField(m_ids.name).isEmpty()) {
        FailField(m_ids.emptyNameStringId, m_ids.name);
        return;
    }
    if (!windowsAuthentication()) {
        auto* password = GetDlgItemAs<QLineEdit>(m_ids.password);
        // An untouched password goes back exactly as it came.
        const bool untouched = password && password->text() == m_strGivenPassword;
        // A typed password is trimmed; "  pw" left untouched goes back with its spaces.
        const QString text = untouched ? password->text() : TrimField(m_ids.password);
        // An existing user whose password field is left as it came keeps the
        // stored password: only a password that really becomes empty is asked about.
        const bool existingUser = m_ids.reference != 0;
        // A new user with an empty password is asked, as is an existing user who cleared the
        // field; an existing user's untouched empty password is not. Cancel keeps the dialog open.
        if (text.isEmpty() && !(existingUser && untouched)) {
            CKestServerAdminApp* app = KestApp();
            if (!app || app->MsgOkCancel(this, CKestServerAdminApp::LoadString(kEmptyPasswordStringId)) != IDOK)
                return;
        }
    }
    for (int id : {m_ids.display, m_ids.email, m_ids.comment, m_ids.text})
        TrimField(id);
    if (m_nRestriction == 0) {
        // Only dialogs that set checkRestrictionText require the text; every dialog requires a
        // property.
        if (m_ids.checkRestrictionText && GetDlgItemText(m_ids.text).isEmpty()) {
            FailField(kNoRestrictionTextStringId, m_ids.text);
            return;
        }
        auto* properties = GetDlgItemAs<QComboBox>(m_ids.property);
        if (!properties || properties->currentText().trimmed().isEmpty()) {
            FailField(kNoPropertyStringId, m_ids.property);
            return;
        }
    }
    CDialog::OnOK();
}
