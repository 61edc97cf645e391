// The copy of the copy-project dialog: the checks, the new projects parents
// first, the server's copy of the documents, then the access lists.
#include "operations/kestCopyProjectDlg.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestVaultStatus.h"
#include "app/kestWaitCursor.h"
#include "model/kestCopyProjectInfo.h"
#include "operations/kestCopyProjectGrid.h"
#include "operations/kestCopyProjectRows.h"
#include "platform/MessageBox.h"
#include "protocol/kestStringUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSet>

#include <deque>

namespace {

constexpr int kProjectExists = 1004;
constexpr unsigned int kDescriptionTakenString = 619;
constexpr unsigned int kNothingToCopyString = 626;
constexpr unsigned int kNameTakenString = 627;
constexpr unsigned int kCopyFailedString = 604;
constexpr unsigned int kCopiedString = 605;
constexpr unsigned int kCopyTitleString = 643;
constexpr unsigned int kNotCreatedString = 9281;
constexpr unsigned int kCopyRefusedString = 9282;
constexpr unsigned int kAccessNotCopiedString = 9283;
constexpr unsigned int kReadListUnreadString = 9284;
constexpr unsigned int kWriteListUnreadString = 9285;
constexpr unsigned int kReadListUnwrittenString = 9286;
constexpr unsigned int kWriteListUnwrittenString = 9287;

QString key(const QString& project)
{
    return project.toLower();
}

const kestTreeItem* parentProject(const kestTreeItem& node)
{
    const kestTreeItem* up = node.m_Parent;
    while (up && up->Kind() != kestTreeItem::kKindProject)
        up = up->m_Parent;
    return up;
}

} // namespace

int kestCopyProjectDlg::OrderProjectPairs(const QHash<QString, kestCopyProjectProjectInfo>& pairs,
                                          QList<kestCopyProjectProjectInfo>& ordered) const
{
    ordered.clear();
    const kestTreeItem* top = topNode();
    if (!top)
        return 0;
    const QString topName = m_pName ? m_pName->text() : QString();
    // Breadth first over the vault: a project leaves the queue after its parent.
    QSet<QString> placed;
    std::deque<const kestTreeItem*> queue{top};
    while (!queue.empty()) {
        const kestTreeItem* node = queue.front();
        queue.pop_front();
        if (node->m_Sibling)
            queue.push_back(node->m_Sibling);
        if (node->Kind() != kestTreeItem::kKindProject)
            continue;
        if (node->m_Child)
            queue.push_back(node->m_Child);
        const QString k = key(node->Name());
        const auto found = pairs.constFind(k);
        if (found == pairs.constEnd() || placed.contains(k))
            continue;
        placed.insert(k);
        kestCopyProjectProjectInfo pair = found.value();
        if (pair.m_NewProject != topName) {
            const kestTreeItem* parent = parentProject(*node);
            const auto parentPair = parent ? pairs.constFind(key(parent->Name())) : pairs.constEnd();
            pair.m_ProjectInfo.m_Parent = parentPair != pairs.constEnd() ? parentPair.value().m_NewProject
                                          : parent                       ? parent->Name()
                                                                         : QString();
        }
        ordered.append(pair);
    }
    return int(ordered.size());
}

unsigned int kestCopyProjectDlg::BuildCopy(const QString& user, kestCopyProjectInfo& copy,
                                         QList<kestCopyProjectProjectInfo>& ordered) const
{
    if (!m_pRows)
        return kNothingToCopyString;
    const kestCopyProjectRows& rows = *m_pRows;

    // Every check comes before the first request.
    QHash<QString, kestCopyProjectProjectInfo> pairs;
    // Names and descriptions of this copy's new projects, each once.
    QSet<QString> newNames, newDescriptions;
    kestCopyProjectProjectInfo top;
    top.m_OldProject = m_strLoadedSourceName;
    top.m_NewProject = m_pName->text();
    top.m_ProjectInfo.m_Description = m_pDescription->text();
    if (m_pParent->currentIndex() > 0)
        top.m_ProjectInfo.m_Parent = m_pParent->currentText().trimmed();
    if (rows.m_projectDescriptions.Contains(top.m_ProjectInfo.m_Description)) {
        return kDescriptionTakenString;
    }
    if (!m_bNameFree) {
        return kNameTakenString;
    }
    pairs.insert(key(top.m_OldProject), top);
    newNames.insert(key(top.m_NewProject));
    newDescriptions.insert(top.m_ProjectInfo.m_Description.toLower());

    QList<ROWCOL> documentRows;
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row) {
        if (!rows.IsChecked(row))
            continue;
        const kestCopyRowFlags flags = rows.GetRowFlags(row);
        if (!flags.IsProject) {
            // A document whose new name is taken stays behind.
            if (flags.NameFree)
                documentRows.append(row);
            continue;
        }
        kestCopyProjectProjectInfo pair;
        pair.m_OldProject = rows.Cell(row, kestCopyProjectRows::kOldName);
        pair.m_NewProject = rows.Cell(row, kestCopyProjectRows::kNewName);
        pair.m_ProjectInfo.m_Description = rows.Cell(row, kestCopyProjectRows::kNewDescription);
        // Two new projects of one name would fail halfway through.
        if (!flags.NameFree || newNames.contains(key(pair.m_NewProject))) {
            return kNameTakenString;
        }
        const QString description = pair.m_ProjectInfo.m_Description.toLower();
        if (rows.m_projectDescriptions.Contains(description) || newDescriptions.contains(description)) {
            return kDescriptionTakenString;
        }
        newNames.insert(key(pair.m_NewProject));
        newDescriptions.insert(description);
        pairs.insert(key(pair.m_OldProject), pair);
    }
    if (documentRows.isEmpty()) {
        return kNothingToCopyString;
    }

    copy.SetUser(user);
    for (ROWCOL row : documentRows) {
        kestCopyDocInfo* doc = copy.AddDoc();
        doc->m_OldDoc = rows.Cell(row, kestCopyProjectRows::kOldName);
        doc->m_OldRev = rows.Cell(row, kestCopyProjectRows::kOldRevision);
        doc->m_NewDoc = rows.Cell(row, kestCopyProjectRows::kNewName);
        doc->m_NewRev = m_strDefaultRev;
        // The copy of the nearest project above the document that is copied
        // too: the source's own documents go into the new top project, even
        // when the rows list them after a sub-project's.
        doc->m_NewProject = top.m_NewProject;
        const kestTreeItem* node = rows.NodeOf(row);
        for (const kestTreeItem* up = node ? parentProject(*node) : nullptr; up; up = parentProject(*up)) {
            const auto pair = pairs.constFind(key(up->Name()));
            if (pair != pairs.constEnd()) {
                doc->m_NewProject = pair.value().m_NewProject;
                break;
            }
        }
        doc->m_NewDesc = rows.Cell(row, kestCopyProjectRows::kNewDescription);
        doc->m_NewNumber = rows.Cell(row, kestCopyProjectRows::kNewNumber);
        doc->m_NewStatus = rows.m_bWorkflow ? rows.Cell(row, kestCopyProjectRows::kStatus) : QString();
        doc->m_NewOwner = rows.Cell(row, kestCopyProjectRows::kNewOwner);
    }

    OrderProjectPairs(pairs, ordered);
    return 0;
}

void kestCopyProjectDlg::OnOK()
{
    // The checks hold whether or not the Copy button was enabled.
    CKestServerAdminApp* app = KestApp();
    if (!m_pRows || !app)
        return;
    kestAdminConnection& admin = app->m_adminConnection;
    // Every check comes before the first request.
    kestCopyProjectInfo copy;
    QList<kestCopyProjectProjectInfo> ordered;
    if (const unsigned int refusal = BuildCopy(admin.GetUserName(), copy, ordered)) {
        AfxMessageBox(refusal);
        return;
    }
    // No document moves before every new project exists: one that cannot
    // be made would leave its documents to land in someone else's project.
    QList<kestCopyProjectProjectInfo> made;
    {
        kestWaitCursor wait;
        for (const kestCopyProjectProjectInfo& pair : ordered) {
            const int code = admin.CreateProject(pair.m_NewProject, pair.m_ProjectInfo);
            if (code != 0) {
                app->MsgServerError(
                    this, code, FormatString(CKestServerAdminApp::LoadString(kNotCreatedString), pair.m_NewProject));
                // A name the vault answered as taken is taken for the rows too.
                if (code == kProjectExists)
                    made.append(pair);
                takeNames(made);
                return;
            }
            made.append(pair);
            admin.SetProjectWriteAccess(pair.m_NewProject, {admin.GetUserName()});
        }
    }

    const kestError answer = admin.CopyProject(copy);
    bool copied = answer.IsOK();
    if (!copied) {
        app->MsgServerError(this, answer.GetErrorCode(), CKestServerAdminApp::LoadString(kCopyRefusedString));
    } else {
        // The server copies after answering; the window follows it. A Cancel
        // there only closes the window while the server finishes.
        kestVaultStatus runner;
        runner.m_nPollPauseMs = m_nStatusPollMs;
        kestVaultStatusTexts texts;
        texts.m_strFailure = CKestServerAdminApp::LoadString(kCopyFailedString);
        texts.m_strSuccess = CKestServerAdminApp::LoadString(kCopiedString);
        texts.m_strWindowTitle = CKestServerAdminApp::LoadString(kCopyTitleString);
        texts.m_bCloseWhenDone = true;
        runner.Run(&app->m_connection, texts);
        // The window closes at once when done, so a failure must be told here.
        if (runner.HasEnded() && !runner.GetError().IsOK()) {
            copied = false;
            app->MsgServerError(this, runner.GetError().GetErrorCode(), texts.m_strFailure);
        }
    }

    QStringList unCopied;
    {
        kestWaitCursor wait;
        unCopied = copyAccessLists(ordered);
    }
    if (!unCopied.isEmpty())
        app->MsgWarning(this, CKestServerAdminApp::LoadString(kAccessNotCopiedString) + QLatin1Char('\n') +
                                  unCopied.join(QLatin1Char('\n')));
    EndDialog(copied ? IDOK : 0);
}

QStringList kestCopyProjectDlg::copyAccessLists(const QList<kestCopyProjectProjectInfo>& pairs)
{
    kestAdminConnection& admin = KestApp()->m_adminConnection;
    QStringList failures;
    auto failed = [&](unsigned int stringId, const QString& project, int code) {
        failures.append(FormatString(CKestServerAdminApp::LoadString(stringId), project, code));
    };
    for (const kestCopyProjectProjectInfo& pair : pairs) {
        QStringList names;
        int code = admin.GetProjectReadAccess(pair.m_OldProject, names);
        if (code != 0)
            failed(kReadListUnreadString, pair.m_OldProject, code);
        else if ((code = admin.SetProjectReadAccess(pair.m_NewProject, names)) != 0)
            failed(kReadListUnwrittenString, pair.m_NewProject, code);
        names.clear();
        code = admin.GetProjectWriteAccess(pair.m_OldProject, names);
        if (code != 0)
            failed(kWriteListUnreadString, pair.m_OldProject, code);
        else if ((code = admin.SetProjectWriteAccess(pair.m_NewProject, names)) != 0)
            failed(kWriteListUnwrittenString, pair.m_NewProject, code);
    }
    return failures;
}

void kestCopyProjectDlg::takeNames(const QList<kestCopyProjectProjectInfo>& made)
{
    for (const kestCopyProjectProjectInfo& pair : made) {
        m_pRows->m_vaultNames.Add(pair.m_NewProject, 1);
        m_pRows->m_projectDescriptions.Add(pair.m_ProjectInfo.m_Description, 1);
    }
    m_pRows->RecheckNames();
    checkNewName();
    checkNewDescription();
}
