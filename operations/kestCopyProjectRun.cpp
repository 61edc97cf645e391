#include "operations/kestCopyProjectRun.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestVaultStatus.h"
#include "app/kestWaitCursor.h"
#include "model/kestTreeItem.h"
#include "model/kestVaultStatusInfo.h"
#include "operations/kestCopyProjectRows.h"
#include "platform/CStringArray.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "protocol/kestStringUtils.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

constexpr int kProjectExists = 1004;
constexpr unsigned int kWarningCaption = 129;
constexpr unsigned int kCopyFailedString = 604;
constexpr unsigned int kCopiedString = 605;
constexpr unsigned int kCopyTitleString = 643;
constexpr unsigned int kAccessNotCopiedString = 9283;
constexpr unsigned int kReadListUnreadString = 9284;
constexpr unsigned int kWriteListUnreadString = 9285;
constexpr unsigned int kReadListUnwrittenString = 9286;
constexpr unsigned int kWriteListUnwrittenString = 9287;
// Why the copy did not end as asked.
constexpr unsigned int kLostStoppedString = 9360;
constexpr unsigned int kCancelledString = 9361;
constexpr unsigned int kRefusedString = 9362;
constexpr unsigned int kUnfinishedString = 9363;
constexpr unsigned int kWindowClosedString = 9364;
// The steps, as those lines name them.
constexpr unsigned int kCreatingStep = 9365;
constexpr unsigned int kOwnAccessStep = 9366;
constexpr unsigned int kCopyStep = 9367;
constexpr unsigned int kFollowStep = 9368;
constexpr unsigned int kListsStep = 9369;
// What the vault holds.
constexpr unsigned int kHoldsString = 9370;
constexpr unsigned int kStillCopyingString = 9371;
constexpr unsigned int kCreatedString = 9372;
constexpr unsigned int kNoneCreatedString = 9373;
constexpr unsigned int kListsDifferString = 9374;
constexpr unsigned int kNotReadBackString = 9375;
constexpr unsigned int kReadBackCancelledString = 9378;
constexpr unsigned int kQuestionString = 9376;
constexpr unsigned int kUntoldString = 9377;
constexpr unsigned int kNameTakenMeanwhileString = 9500;
constexpr unsigned int kCannotTellString = 9803;
// What is told when the vault could not be read after the user gave it up.
constexpr unsigned int kNothingMoreReadString = 9379;
constexpr unsigned int kMayBeCreatedString = 9380;
constexpr unsigned int kGoesOnCopyingString = 9381;
constexpr unsigned int kCopyMayBeTakenString = 9382;
constexpr unsigned int kListsUnreadString = 9383;
constexpr unsigned int kListsNotCopiedString = 9800;
constexpr unsigned int kMayHaveGoneOnString = 9804;
constexpr unsigned int kCopyMayBeTakenLostString = 9805;
// The vault-status window's text while its poll goes unanswered.
constexpr unsigned int kSilentString = 9384;
// Waiting, after a lost answer, for a copy under way that holds nothing of
// this one yet: the window's title, and the reason when it was closed.
constexpr unsigned int kWaitTitleString = 9385;
constexpr unsigned int kWaitClosedString = 9386;

QString text(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

QString foldedKey(const QString& name)
{
    return name.toLower();
}

// Texts of the vault-status window; the copy's own outcome texts only where
// the window follows this copy.
kestVaultStatusTexts statusTexts(unsigned int titleId, bool withOutcome)
{
    kestVaultStatusTexts texts;
    if (withOutcome) {
        texts.m_strFailure = text(kCopyFailedString);
        texts.m_strSuccess = text(kCopiedString);
    }
    texts.m_strWindowTitle = text(titleId);
    texts.m_strSilent = text(kSilentString);
    texts.m_bCloseWhenDone = true;
    return texts;
}

QStringList sortedNoCase(QStringList names)
{
    for (QString& name : names)
        name = name.toLower();
    names.sort();
    return names;
}

// The vault's tree, read once for the account. It frees itself.
class VaultReadBack
{
public:
    ~VaultReadBack() { kestTreeItem::DeleteTree(&m_root, false); }

    // 0, or the code of the failed read.
    int Read(CKestServerAdminApp& app)
    {
        CStringArray list;
        int code = 0;
        if (!app.m_connection.GetWholeVaultTree(&m_root, list, code) && code == 0)
            code = 40;
        if (code != 0)
            return code;
        // Every node: projects by name, documents by name with the project
        // they lie in. Referenced documents show again below the documents
        // that use them, and a document shown again is a link; only its own
        // place, right below its project, says where it lies.
        std::vector<const kestTreeItem*> pending{&m_root};
        while (!pending.empty()) {
            const kestTreeItem* node = pending.back();
            pending.pop_back();
            if (node->m_Sibling)
                pending.push_back(node->m_Sibling);
            if (kestCopyProjectRows::IsLink(*node))
                continue;
            if (node->m_Child)
                pending.push_back(node->m_Child);
            if (node->Kind() == kestTreeItem::kKindProject) {
                m_projects.insert(foldedKey(node->Name()));
                if (!node->m_Child)
                    m_emptyProjects.insert(foldedKey(node->Name()));
            } else if (const kestTreeItem* project = node->m_Parent;
                       project && project->Kind() == kestTreeItem::kKindProject) {
                m_documents.insert(foldedKey(node->Name()) + QLatin1Char('\n') + foldedKey(project->Name()));
            }
        }
        return 0;
    }
    bool HasProject(const QString& name) const { return m_projects.contains(foldedKey(name)); }
    // A project with nothing below it: no document and no sub-project.
    bool IsEmptyProject(const QString& name) const { return m_emptyProjects.contains(foldedKey(name)); }
    bool HasDocument(const QString& name, const QString& project) const
    {
        return m_documents.contains(foldedKey(name) + QLatin1Char('\n') + foldedKey(project));
    }

private:
    kestTreeItem m_root;
    QSet<QString> m_projects;
    QSet<QString> m_emptyProjects;
    QSet<QString> m_documents;
};

} // namespace

kestCopyProjectRun::kestCopyProjectRun(QWidget* owner, kestCopyProjectInfo& copy,
                                       const QList<kestCopyProjectProjectInfo>& pairs)
    : m_pOwner(owner), m_copy(copy), m_pairs(pairs)
{
    copy.ResetIterator();
    while (const kestCopyDocInfo* doc = copy.GetNext())
        m_documents.append({doc->m_NewDoc, doc->m_NewProject});
    copy.ResetIterator();
}

kestCopyProjectRun::Answer kestCopyProjectRun::Classify(int code)
{
    if (code == 0)
        return Answer::Done;
    if (Socket::LastExchangeFailure().kind == Socket::Failure::Cancelled)
        return Answer::Cancelled;
    if (IsLostCode(code))
        return Answer::Lost;
    return Answer::Refused;
}

bool kestCopyProjectRun::IsLostCode(int code)
{
    return code == 40 || code == 41 || code == 44 || code == 45;
}

bool kestCopyProjectRun::askRetry(const QString& step, int code) const
{
    return MessageBox(m_pOwner, FormatString(text(kQuestionString), step, code), text(kWarningCaption),
                      MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

void kestCopyProjectRun::stopAt(unsigned int reasonId, const QString& step, int code)
{
    m_strReason = FormatString(text(reasonId), step, code);
}

kestCopyProjectRun::Answer kestCopyProjectRun::attempt(const QString& step,
                                                       const std::function<int(bool retrying)>& request)
{
    bool retrying = false;
    for (;;) {
        Socket::ClearExchangeFailure();
        int code = 0;
        {
            kestWaitCursor wait;
            code = request(retrying);
        }
        m_nLastCode = code;
        const Answer answer = Classify(code);
        if (answer == Answer::Cancelled) {
            // The contacting window shows only once the vault has kept a
            // request waiting: its Cancel gives up on a silent vault.
            m_bGivenUp = true;
            stopAt(kCancelledString, step, code);
        } else if (answer == Answer::Lost) {
            if (askRetry(step, code)) {
                retrying = true;
                continue;
            }
            m_bStoppedOnLoss = true;
            stopAt(kLostStoppedString, step, code);
        }
        return answer;
    }
}

bool kestCopyProjectRun::createProjects()
{
    kestAdminConnection& admin = KestApp()->m_adminConnection;
    const QString user = admin.GetUserName();
    for (const kestCopyProjectProjectInfo& pair : m_pairs) {
        const QString creating = FormatString(text(kCreatingStep), pair.m_NewProject);
        ++m_nTried;
        bool takenMeanwhile = false;
        bool cannotTell = false;
        const Answer made = attempt(creating, [&](bool retrying) {
            const int code = admin.CreateProject(pair.m_NewProject, pair.m_ProjectInfo);
            if (!retrying || code != kProjectExists)
                return code;
            // The name was free when the copy began, but after a lost answer
            // "exists" may be another administrator's project made meanwhile.
            const int own = madeByLostRequest(pair, &cannotTell);
            takenMeanwhile = own == kProjectExists;
            return own;
        });
        if (made == Answer::Lost || made == Answer::Cancelled) {
            // The request went out: the vault may have made the project,
            // now or once it runs again.
            m_maybeCreated.append(pair);
        }
        if (made == Answer::Refused) {
            if (takenMeanwhile && cannotTell) {
                // Made as the lost creation makes it, then filled or given
                // lists: by another administrator into the copy's project,
                // or into theirs. Not taken either way, but maybe the copy's.
                m_strReason = FormatString(text(kCannotTellString), pair.m_NewProject);
                m_cannotTell.append(pair);
            } else if (takenMeanwhile)
                m_strReason = FormatString(text(kNameTakenMeanwhileString), pair.m_NewProject);
            else
                stopAt(kRefusedString, creating, m_nLastCode);
            --m_nTried;
            // A name the vault answered as taken is taken for the rows too.
            if (m_nLastCode == kProjectExists)
                m_taken.append(pair);
        }
        if (made != Answer::Done)
            return false;
        m_created.append(pair);
        // The administrator may fill the project; a refusal here is left to
        // the access lists copied at the end.
        const Answer own = attempt(FormatString(text(kOwnAccessStep), pair.m_NewProject), [&](bool) {
            return admin.SetProjectWriteAccess(pair.m_NewProject, {user});
        });
        if (own == Answer::Lost || own == Answer::Cancelled)
            return false;
    }
    return true;
}

int kestCopyProjectRun::madeByLostRequest(const kestCopyProjectProjectInfo& pair, bool* cannotTell)
{
    *cannotTell = false;
    CKestServerAdminApp* app = KestApp();
    kestAdminConnection& admin = app->m_adminConnection;
    kestProjectInfo found;
    if (const int code = admin.GetProjectInfo(pair.m_NewProject, found))
        return code;
    // Every setting the creation sends must be as it sent it: a project
    // that differs in any was made by someone else, and taking it would
    // rewrite their lists and fill it with this copy's documents.
    const kestProjectInfo& asked = pair.m_ProjectInfo;
    if (found.m_Description != asked.m_Description ||
        found.m_Parent.compare(asked.m_Parent, Qt::CaseInsensitive) != 0 || found.m_Access != asked.m_Access ||
        found.m_RevisionManaged != asked.m_RevisionManaged || found.m_Folder != asked.m_Folder)
        return kProjectExists;
    // The creation gives no one access: the copy's own write access comes
    // only after its answer, which was lost.
    for (const bool write : {false, true}) {
        QStringList names;
        if (const int code = write ? admin.GetProjectWriteAccess(pair.m_NewProject, names)
                                   : admin.GetProjectReadAccess(pair.m_NewProject, names))
            return code;
        if (!names.isEmpty()) {
            // Lists come after a creation, from whoever made it.
            *cannotTell = true;
            return kProjectExists;
        }
    }
    VaultReadBack vault;
    if (const int code = vault.Read(*app))
        return code;
    if (vault.IsEmptyProject(pair.m_NewProject))
        return 0;
    *cannotTell = true;
    return kProjectExists;
}

int kestCopyProjectRun::findOwnCopy(bool* taken)
{
    *taken = false;
    CKestServerAdminApp* app = KestApp();
    for (;;) {
        // The status first: a copy of this one that is not running by then
        // has made what it will make before the vault is read.
        kestVaultStatusInfo status;
        if (const kestError polled = app->m_connection.GetVaultStatus(&status); !polled.IsOK())
            return polled.GetErrorCode() != 0 ? polled.GetErrorCode() : 40;
        {
            VaultReadBack vault;
            if (const int code = vault.Read(*app))
                return code;
            for (const auto& [name, project] : m_documents)
                if (vault.HasDocument(name, project)) {
                    *taken = true;
                    return 0;
                }
        }
        if (status.GetRequest() == 0)
            return 0;
        kestVaultStatus runner;
        runner.m_nPollPauseMs = m_nStatusPollMs;
        runner.Run(&app->m_connection, statusTexts(kWaitTitleString, false));
        if (runner.HasEnded())
            continue;
        if (const int code = runner.GetRequestError().GetErrorCode())
            return code;
        // Closed on a vault that left its poll unanswered: given up on.
        m_bGivenUp = runner.ClosedOnASilentServer();
        return kUndecided;
    }
}

bool kestCopyProjectRun::follow()
{
    CKestServerAdminApp* app = KestApp();
    for (;;) {
        // The server copies after answering; the window follows it. A Cancel
        // there only closes the window while the server finishes.
        kestVaultStatus runner;
        runner.m_nPollPauseMs = m_nStatusPollMs;
        runner.Run(&app->m_connection, statusTexts(kCopyTitleString, true));
        if (runner.HasEnded()) {
            m_bCopyEnded = true;
            if (!runner.GetError().IsOK())
                m_strReason = FormatString(text(kUnfinishedString), runner.GetError().GetErrorCode());
            return true;
        }
        const int code = runner.GetRequestError().GetErrorCode();
        const QString following = text(kFollowStep);
        if (code == 0 && runner.ClosedOnASilentServer()) {
            // Closed while the vault kept the window's poll waiting: the
            // user gave up on the vault, and nothing more is asked of it.
            m_bGivenUp = true;
            stopAt(kCancelledString, following, 0);
            return false;
        }
        if (code == 0) {
            // The user closed the window. The vault goes on copying, but the
            // access lists come next only if it still answers: a vault that
            // has fallen silent keeps the next request waiting, and its
            // Cancel then stops the copy here, where the user left it.
            const Answer answers = attempt(following, [&](bool) {
                kestVaultStatusInfo status;
                return app->m_connection.GetVaultStatus(&status).GetErrorCode();
            });
            if (answers == Answer::Lost || answers == Answer::Cancelled)
                return false;
            // Nothing failed, but the user is owed what it holds so far.
            m_strReason = text(kWindowClosedString);
            m_bWindowClosed = true;
            return true;
        }
        if (Classify(code) != Answer::Lost) {
            m_strReason = FormatString(text(kUntoldString), code);
            return true;
        }
        if (!askRetry(following, code)) {
            m_bStoppedOnLoss = true;
            stopAt(kLostStoppedString, following, code);
            return false;
        }
    }
}

bool kestCopyProjectRun::copyAccessLists()
{
    kestAdminConnection& admin = KestApp()->m_adminConnection;
    auto failed = [&](unsigned int stringId, const QString& project, int code) {
        m_failures.append(FormatString(text(stringId), project, code));
    };
    for (const kestCopyProjectProjectInfo& pair : m_created) {
        const QString step = FormatString(text(kListsStep), pair.m_NewProject);
        int written = 0;
        for (const bool write : {false, true}) {
            QStringList names;
            // A list that could not be read is never written as if empty.
            const Answer read = attempt(step, [&](bool) {
                names.clear();
                return write ? admin.GetProjectWriteAccess(pair.m_OldProject, names)
                             : admin.GetProjectReadAccess(pair.m_OldProject, names);
            });
            if (read == Answer::Refused) {
                failed(write ? kWriteListUnreadString : kReadListUnreadString, pair.m_OldProject,
                       m_nLastCode);
                continue;
            }
            if (read != Answer::Done)
                return false;
            const Answer wrote = attempt(step, [&](bool) {
                return write ? admin.SetProjectWriteAccess(pair.m_NewProject, names)
                             : admin.SetProjectReadAccess(pair.m_NewProject, names);
            });
            if (wrote == Answer::Refused)
                failed(write ? kWriteListUnwrittenString : kReadListUnwrittenString, pair.m_NewProject,
                       m_nLastCode);
            else if (wrote != Answer::Done)
                return false;
            else
                ++written;
        }
        if (written == 2)
            m_listsCopied.insert(foldedKey(pair.m_NewProject));
    }
    return true;
}

bool kestCopyProjectRun::Run()
{
    CKestServerAdminApp* app = KestApp();
    if (!app)
        return false;
    // No document moves before every new project exists: one that cannot
    // be made would leave its documents to land in someone else's project.
    if (!createProjects()) {
        tell();
        return false;
    }
    kestAdminConnection& admin = app->m_adminConnection;
    bool sent = false;
    bool undecided = false;
    const Answer copy = attempt(text(kCopyStep), [&](bool retrying) {
        // A copy whose answer was lost may be under way: never twice. One
        // the vault never took is sent again.
        if (retrying) {
            bool taken = false;
            const int code = findOwnCopy(&taken);
            undecided = code == kUndecided;
            if (code != 0 || taken)
                return code;
        }
        sent = true;
        return admin.CopyProject(m_copy).GetErrorCode();
    });
    m_bCopyTaken = copy == Answer::Done;
    m_bCopyUnanswered = sent && (copy == Answer::Lost || copy == Answer::Cancelled || undecided);
    if (undecided && copy != Answer::Cancelled) {
        if (m_bGivenUp)
            stopAt(kCancelledString, text(kCopyStep), 0);
        else
            m_strReason = text(kWaitClosedString);
        tell();
        return true;
    }
    if (copy == Answer::Lost || copy == Answer::Cancelled) {
        tell();
        return true;
    }
    if (copy == Answer::Refused)
        stopAt(kRefusedString, text(kCopyStep), m_nLastCode);
    else if (!follow()) {
        tell();
        return true;
    }
    // The new projects exist whatever became of their documents: they take
    // the old lists all the same.
    if (!copyAccessLists()) {
        tell();
        return true;
    }
    if (!m_strReason.isEmpty()) {
        m_bCopied = m_bWindowClosed && m_failures.isEmpty();
        tell();
        return true;
    }
    m_bCopied = true;
    if (!m_failures.isEmpty())
        app->MsgWarning(m_pOwner, text(kAccessNotCopiedString) + QLatin1Char('\n') +
                                      m_failures.join(QLatin1Char('\n')));
    return true;
}

void kestCopyProjectRun::tell()
{
    CKestServerAdminApp* app = KestApp();
    QStringList lines{m_strReason};
    kestWaitCursor wait;
    VaultReadBack vault;
    int code = 0;
    if (m_bGivenUp) {
        // The user gave up on a vault that did not answer: reading it now
        // would only keep them waiting behind another window.
        lines.append(text(kNothingMoreReadString));
        code = -1;
    } else {
        // A wait given up on the way (a read-back before) holds the window's
        // requests back until the command ends; what the vault holds is what
        // the user is owed, so it is asked anew.
        app->ClearServerGone();
        code = vault.Read(*app);
        if (code != 0)
            // A reading the user cancelled is not a lost connection.
            lines.append(app->IsHeldByCancel() ? text(kReadBackCancelledString)
                                               : FormatString(text(kNotReadBackString), code));
    }
    if (code != 0) {
        // Told by the answers the copy had, and what the vault may have done
        // with the requests whose answers it never gave. A vault whose
        // connection was lost may have stopped with it; one that was only
        // slow to answer goes on.
        const bool lost = m_bStoppedOnLoss || (!m_bGivenUp && IsLostCode(code) && !app->IsHeldByCancel());
        if (m_bCopyTaken && !m_bCopyEnded)
            lines.append(text(lost ? kMayHaveGoneOnString : kGoesOnCopyingString));
        else if (m_bCopyUnanswered)
            lines.append(text(lost ? kCopyMayBeTakenLostString : kCopyMayBeTakenString));
        m_taken += m_created;
        m_taken += m_maybeCreated;
    } else {
        int held = 0;
        for (const auto& [name, project] : m_documents)
            held += vault.HasDocument(name, project) ? 1 : 0;
        lines.append(FormatString(text(kHoldsString), held, int(m_documents.size())));
        kestVaultStatusInfo status;
        if (app->m_connection.GetVaultStatus(&status).IsOK() && status.GetRequest() != 0)
            lines.append(text(kStillCopyingString));
        // What exists of what the copy asked for is what it created: its
        // names were free when it began.
        m_created.clear();
        m_taken.clear();
        m_maybeCreated.clear();
        for (qsizetype i = 0; i < m_pairs.size(); ++i) {
            if (!vault.HasProject(m_pairs[i].m_NewProject))
                continue;
            m_taken.append(m_pairs[i]);
            if (i < m_nTried)
                m_created.append(m_pairs[i]);
        }
    }
    for (const kestCopyProjectProjectInfo& pair : std::as_const(m_cannotTell))
        if (code != 0 || vault.HasProject(pair.m_NewProject))
            m_maybeCreated.append(pair);
    auto names = [](const QList<kestCopyProjectProjectInfo>& pairs) {
        QStringList list;
        for (const kestCopyProjectProjectInfo& pair : pairs)
            list.append(pair.m_NewProject);
        return list.join(QStringLiteral(", "));
    };
    if (!m_created.isEmpty())
        lines.append(FormatString(text(kCreatedString), names(m_created)));
    else if (m_maybeCreated.isEmpty())
        lines.append(text(kNoneCreatedString));
    if (!m_maybeCreated.isEmpty())
        lines.append(FormatString(text(kMayBeCreatedString), names(m_maybeCreated)));
    QStringList differ;
    QStringList unread;
    if (code == 0) {
        // The lists as the vault holds them now, beside the old ones.
        kestAdminConnection& admin = app->m_adminConnection;
        for (const kestCopyProjectProjectInfo& pair : m_created) {
            bool same = true;
            bool read = true;
            for (const bool write : {false, true}) {
                QStringList before, now;
                const int a = write ? admin.GetProjectWriteAccess(pair.m_OldProject, before)
                                    : admin.GetProjectReadAccess(pair.m_OldProject, before);
                const int b = write ? admin.GetProjectWriteAccess(pair.m_NewProject, now)
                                    : admin.GetProjectReadAccess(pair.m_NewProject, now);
                read = read && a == 0 && b == 0;
                same = same && sortedNoCase(before) == sortedNoCase(now);
            }
            if (!read)
                unread.append(pair.m_NewProject);
            else if (!same)
                differ.append(pair.m_NewProject);
        }
    }
    // Nothing read: only what the copy itself did is known.
    QStringList notCopied;
    if (code != 0)
        for (const kestCopyProjectProjectInfo& pair : m_created)
            if (!m_listsCopied.contains(foldedKey(pair.m_NewProject)))
                notCopied.append(pair.m_NewProject);
    if (!differ.isEmpty())
        lines.append(FormatString(text(kListsDifferString), differ.join(QStringLiteral(", "))));
    if (!notCopied.isEmpty())
        lines.append(FormatString(text(kListsNotCopiedString), notCopied.join(QStringLiteral(", "))));
    if (!unread.isEmpty())
        lines.append(FormatString(text(kListsUnreadString), unread.join(QStringLiteral(", "))));
    lines.append(m_failures);
    app->MsgWarning(m_pOwner, lines.join(QLatin1Char('\n')));
}
