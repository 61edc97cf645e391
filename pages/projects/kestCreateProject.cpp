/*
 * Collects a new project's name, description and parent. On open it reads the project list from
 * the server through the admin connection and fills the parent combo with a no-parent entry
 * followed by the projects. It then restores whatever was typed and chosen before. OK runs
 * CheckName, then requires a description and a chosen parent, and only then stores the fields and
 * ends with IDOK. Each refusal shows a loaded message and leaves the dialog open.
 */
#include "pages/projects/kestCreateProject.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestHelpOpener.h"
#include "pages/projects/kestProjectList.h"
#include "pages/projects/kestProjectStrings.h"

#include "platform/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr unsigned int kEmptyNameStringId = 114;
constexpr unsigned int kBadCharacterStringId = 115;
constexpr unsigned int kReservedWordsStringId = 469;
constexpr unsigned int kDeviceNameStringId = 598;
constexpr unsigned int kTrailingDotStringId = 668;

// Any one of these characters refuses the name: backslash, slash, colon, asterisk, question mark,
// double quote, angle brackets, pipe, tab and newline.
const QString kBadCharacters = QStringLiteral("\\/:*?\"<>|\t\n");

} // namespace

kestCreateProject::kestCreateProject(QWidget* parent) : CDialog(kTemplateId, parent) {}

bool kestCreateProject::OnInitDialog()
{
    CDialog::OnInitDialog();
    CKestServerAdminApp* app = KestApp();
    kestProjectList projects;
    // A nonzero result is the server's error code; the combo is then left unfilled.
    if (const int result = projects.Read(app->m_adminConnection)) {
        app->MsgServerError(
            this, result, CKestServerAdminApp::LoadString(kestProjectStrings::kReadProjectsFailedForDialog));
        // The dialog is not running yet: it ends as soon as it does.
        QMetaObject::invokeMethod(
            this, [this] { EndDialog(IDCANCEL); }, Qt::QueuedConnection);
        return true;
    }
    auto* combo = GetDlgItemAs<QComboBox>(kParentCombo);
    combo->clear();
    combo->addItem(CKestServerAdminApp::LoadString(kestProjectStrings::kNoParent));
    combo->addItems(projects.Entries());
    // Index 0 is the no-parent entry, kept unless the loop below finds the earlier parent.
    combo->setCurrentIndex(0);
    // Shown again after a refusal: what was typed and chosen comes back.
    auto* nameEdit = GetDlgItemAs<QLineEdit>(kNameEdit);
    // A longer name kept from an earlier showing still fits without being cut.
    nameEdit->setMaxLength(std::max(CKestServerAdminApp::kMaxNameLength, int(m_strName.size())));
    nameEdit->setText(m_strName);
    GetDlgItemAs<QLineEdit>(kDescriptionEdit)->setText(m_strDescription);
    // The entries are indented by their depth; the parent was kept trimmed.
    for (int i = 1; !m_strParent.isEmpty() && i < combo->count(); ++i) {
        if (combo->itemText(i).trimmed() == m_strParent) {
            combo->setCurrentIndex(i);
            break;
        }
    }
    return true;
}

unsigned int kestCreateProject::CheckName(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return kEmptyNameStringId;
    // Checked on the trimmed name, so "abc. " is refused too, while ".abc" passes this check.
    if (name.endsWith(QLatin1Char('.')))
        return kTrailingDotStringId;
    for (QChar c : name)
        if (kBadCharacters.contains(c))
            return kBadCharacterStringId;
    // This is a case-sensitive substring match: "My Library Components" is refused, "library
    // components" is not.
    for (const char* reserved : {"Toolbox References", "Standard Library References", "Library Components"})
        if (name.contains(QLatin1String(reserved), Qt::CaseSensitive))
            return kReservedWordsStringId;
    // Built once, on the first call: AUX, CON, PRN, NUL, COM1 to COM9 and LPT1 to LPT9, 22 names
    // in all.
    static const QStringList devices = [] {
        QStringList names = {"AUX", "CON", "PRN", "NUL"};
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("COM%1").arg(n);
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("LPT%1").arg(n);
        return names;
    }();
    // The whole name must match, ignoring case, so "com1" is refused but "com10" or "con.txt" is
    // not.
    for (const QString& device : devices)
        if (name.compare(device, Qt::CaseInsensitive) == 0)
            return kDeviceNameStringId;
    return 0;
}

void kestCreateProject::OnOK()
{
    CKestServerAdminApp* app = KestApp();
    auto* nameEdit = GetDlgItemAs<QLineEdit>(kNameEdit);
    auto* descriptionEdit = GetDlgItemAs<QLineEdit>(kDescriptionEdit);
    if (const unsigned int refusal = CheckName(nameEdit->text())) {
        app->MsgError(this, CKestServerAdminApp::LoadString(refusal));
        nameEdit->setFocus();
        return;
    }
    if (descriptionEdit->text().trimmed().isEmpty()) {
        app->MsgError(this, CKestServerAdminApp::LoadString(kestProjectStrings::kEmptyDescription));
        descriptionEdit->setFocus();
        return;
    }
    auto* combo = GetDlgItemAs<QComboBox>(kParentCombo);
    // With no current item the parent is empty and the check below refuses it.
    QString parent = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    if (parent.isEmpty()) {
        app->MsgError(this, CKestServerAdminApp::LoadString(kestProjectStrings::kNoParentChosen));
        return;
    }
    // The no-parent entry, matched ignoring case, becomes an empty parent, meaning a top-level
    // project.
    if (parent.compare(CKestServerAdminApp::LoadString(kestProjectStrings::kNoParent), Qt::CaseInsensitive) ==
        0)
        parent.clear();
    m_strParent = parent.trimmed();
    m_strName = nameEdit->text();
    m_strDescription = descriptionEdit->text();
    EndDialog(IDOK);
}

bool kestCreateProject::OnHelpInfo()
{
    KestApp()->ShowHelp(int(kTemplateId), HELP_CONTEXT, false);
    return true;
}
