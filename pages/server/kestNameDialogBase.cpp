#include "pages/server/kestNameDialogBase.h"

#include "app/CKestServerAdminApp.h"
#include "explorer/BrowseForFolder.h"
#include "model/kestPathNames.h"
#include "protocol/kestServerPathMap.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>

kestNameDialogBase::kestNameDialogBase(unsigned int templateId, int nameId, unsigned int emptyStringId,
                                       int referenceId, QWidget* parent)
    : CDialog(templateId, parent), m_nNameId(nameId), m_nEmptyStringId(emptyStringId), m_nReferenceId(referenceId)
{
    OnCommand(kHelpCommand, [this] { OnHelpInfo(); });
}

bool kestNameDialogBase::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    // Every other text of these dialogs becomes a name or a short text of a
    // vault record: none takes more than a name does, unless the dialog
    // bounds it otherwise. A longer text the dialog was given is shown
    // whole. A folder path is checked on OK instead: a field that cut it
    // would save another folder without a word.
    auto isPath = [this](QLineEdit* edit) {
        bool isId = false;
        const int id = edit->objectName().toInt(&isId);
        return isId && m_pathFields.contains(id);
    };
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (edit->maxLength() == QLineEdit().maxLength() && !isPath(edit))
            edit->setMaxLength(std::max(CKestServerAdminApp::kMaxNameLength, int(edit->text().size())));
    if (auto* name = GetDlgItemAs<QLineEdit>(m_nNameId); name && !isPath(name))
        name->setMaxLength(std::max(CKestServerAdminApp::kMaxNameLength, int(m_strName.size())));
    return StartOnName(m_nReferenceId) && result;
}

bool kestNameDialogBase::StartOnName(int referenceId)
{
    // The name is what the user came to change; the current name above it
    // only shows, and typing into it would go nowhere.
    if (QWidget* reference = referenceId ? GetDlgItem(referenceId) : nullptr)
        reference->setFocusPolicy(Qt::NoFocus);
    QWidget* name = m_nNameId ? GetDlgItem(m_nNameId) : nullptr;
    if (!name)
        return true;
    name->setFocus();
    // As a dialog's first field comes: what is typed replaces the name given.
    if (auto* edit = qobject_cast<QLineEdit*>(name))
        edit->selectAll();
    return false;
}

bool kestNameDialogBase::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(GetTemplateId()), 1, false);
    return true;
}

void kestNameDialogBase::DoDataExchange(CDataExchange* pDX)
{
    if (m_nNameId)
        DDX_Text(pDX, m_nNameId, m_strName);
    if (m_nReferenceId)
        DDX_Text(pDX, m_nReferenceId, m_strOldName);
}

QString kestNameDialogBase::TrimField(int id)
{
    auto* edit = GetDlgItemAs<QLineEdit>(id);
    if (!edit)
        return GetDlgItemText(id).trimmed();
    const QString trimmed = edit->text().trimmed();
    if (trimmed != edit->text())
        edit->setText(trimmed);
    return trimmed;
}

bool kestNameDialogBase::FailField(unsigned int stringId, int id)
{
    if (CKestServerAdminApp* app = KestApp())
        app->MsgError(this, CKestServerAdminApp::LoadString(stringId));
    if (QWidget* field = GetDlgItem(id))
        field->setFocus();
    return false;
}

bool kestNameDialogBase::CheckPathLength(int id)
{
    const qsizetype bytes = GetDlgItemText(id).toUtf8().size();
    if (bytes <= kMaxPathBytes)
        return true;
    if (CKestServerAdminApp* app = KestApp())
        app->MsgError(this,
                      CKestServerAdminApp::LoadString(kPathTooLongStringId).arg(bytes).arg(kMaxPathBytes));
    if (QWidget* field = GetDlgItem(id))
        field->setFocus();
    return false;
}

QString kestNameDialogBase::BackslashFolderName(const QString& folder)
{
    return kestServerPathMap::BackslashNamedFolderOf(folder);
}

std::optional<QString> kestNameDialogBase::BackslashFolderNameWaiting(const QString& folder)
{
    if (!QDir::isAbsolutePath(folder))
        return QString();
    const auto named = std::make_shared<QString>();
    if (!WaitOffThread(CKestServerAdminApp::LoadString(kLookingAtFolderStringId).arg(folder), this,
                       [named, folder] { *named = BackslashFolderName(folder); }))
        return std::nullopt;
    return *named;
}

void kestNameDialogBase::RefuseBackslashFolder(const QString& named)
{
    if (CKestServerAdminApp* app = KestApp())
        app->MsgError(this, CKestServerAdminApp::LoadString(kBackslashNameStringId).arg(named));
}

bool kestNameDialogBase::CheckFolderNames(int id)
{
    const QPointer<kestNameDialogBase> self(this);
    const std::optional<QString> named = BackslashFolderNameWaiting(GetDlgItemText(id));
    // Given up, the dialog stays as it is, to be tried again or closed.
    if (!self || !named)
        return false;
    if (named->isEmpty())
        return true;
    RefuseBackslashFolder(*named);
    if (QWidget* field = GetDlgItem(id))
        field->setFocus();
    return false;
}

void kestNameDialogBase::OnOK()
{
    const QString name = TrimField(m_nNameId);
    if (name.isEmpty()) {
        FailField(m_nEmptyStringId, m_nNameId);
        return;
    }
    if (m_pathFields.contains(m_nNameId) && (!CheckPathLength(m_nNameId) || !CheckFolderNames(m_nNameId)))
        return;
    // The reference is only compared, never rewritten; a change of letter
    // case alone is a change.
    if (m_nReferenceId && name == GetDlgItemText(m_nReferenceId).trimmed()) {
        FailField(kUnchangedStringId, m_nNameId);
        return;
    }
    CDialog::OnOK();
}
