// The copy of the copy-project dialog: the checks, the new projects parents
// first, the server's copy of the documents, then the access lists.
#include "operations/kestCopyProjectDlg.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestCopyProjectInfo.h"
#include "operations/kestCopyProjectGrid.h"
#include "operations/kestCopyProjectRows.h"
#include "operations/kestCopyProjectRun.h"
#include "platform/MessageBox.h"
#include "protocol/kestStringUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSet>

#include <deque>

namespace {

constexpr unsigned int kDescriptionTakenString = 619;
constexpr unsigned int kNothingToCopyString = 626;
constexpr unsigned int kNameTakenString = 627;

QString key(const QString& project)
{
    return project.toLower();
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
            const kestTreeItem* parent = kestCopyProjectRows::ProjectAbove(*node);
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
        for (const kestTreeItem* up = node ? kestCopyProjectRows::ProjectAbove(*node) : nullptr; up;
             up = kestCopyProjectRows::ProjectAbove(*up)) {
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
    // Every check comes before the first request.
    kestCopyProjectInfo copy;
    QList<kestCopyProjectProjectInfo> ordered;
    if (const unsigned int refusal = BuildCopy(app->m_adminConnection.GetUserName(), copy, ordered)) {
        AfxMessageBox(refusal);
        return;
    }
    kestCopyProjectRun run(this, copy, ordered);
    run.m_nStatusPollMs = m_nStatusPollMs;
    if (!run.Run()) {
        // No document moved: the dialog stays for another try, with the
        // projects the copy made taken.
        takeNames(run.Taken());
        return;
    }
    EndDialog(run.Copied() ? IDOK : 0);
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
