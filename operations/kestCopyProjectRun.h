#pragma once
// The copy of a project once every check has passed, in its order: the new
// projects parents first, the server's copy of the documents followed in the
// vault-status window, then the access lists of each new project.
//
// A lost connection stops the copy at the step it hit with one question:
// Retry goes on from that step once the vault answers again, and a step
// whose answer was lost is looked up in the vault first, so nothing is done
// twice; Cancel stops. A project found under a new name after a lost
// creation is the copy's own only when it is as the copy made it: the copy
// never writes into a project it did not create. A copy that stops there,
// that the user cancels, that the vault refuses or cannot finish ends with
// an account read back from the vault: how many of its documents the new
// projects hold, which projects the copy created, and which of their access
// lists are not the old ones. A failure is never told as what it might have
// been: where an answer was lost, the account says what the vault holds
// rather than what failed. Once the user has given up a wait on a silent
// vault, nothing more is asked of it: the account then says what could not
// be read and what the vault may have done with the requests it was sent.

#include "model/kestCopyProjectInfo.h"
#include "model/kestCopyProjectProjectInfo.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class kestCopyProjectRun
{
public:
    // The copy and its project pairs in the order they are created.
    kestCopyProjectRun(QWidget* owner, kestCopyProjectInfo& copy,
                       const QList<kestCopyProjectProjectInfo>& pairs);

    // Runs the copy and shows what must be told. False when it stopped
    // before the documents' copy was asked for: the vault holds none of them.
    bool Run();
    // After Run: whether every step was done as asked.
    bool Copied() const { return m_bCopied; }
    // After Run: the pairs whose new project exists, by the vault's own word
    // where it could be read back, else by the answers the copy had.
    const QList<kestCopyProjectProjectInfo>& Created() const { return m_created; }
    // After Run: the pairs whose new name the vault holds now, made by this
    // copy or not.
    const QList<kestCopyProjectProjectInfo>& Taken() const { return m_taken; }

    // The vault-status window's pause between two polls.
    int m_nStatusPollMs = 500;

    // How a request came back.
    enum class Answer
    {
        Done,
        Refused,
        Lost,
        Cancelled
    };
    // 0 is done; the client's communication codes (40, 41, 44, 45) say the
    // answer was lost, unless the user gave the wait up.
    static Answer Classify(int code);
    // The client's codes of an answer lost with its connection.
    static bool IsLostCode(int code);

private:
    // Sends a request until it is done, refused or stopped. After a lost
    // answer the user is asked once; on Retry the request runs again with
    // retrying set, so it can first look up whether the lost one was done.
    Answer attempt(const QString& step, const std::function<int(bool retrying)>& request);
    bool askRetry(const QString& step, int code) const;
    void stopAt(unsigned int reasonId, const QString& step, int code);
    bool createProjects();
    // After a lost creation whose retry found the name taken: 0 when the
    // project is as the lost request made it (its parent, its description,
    // nothing in it, every setting and both access lists as the creation
    // leaves them), so the copy takes it as its own; 1004 when it is not,
    // and the copy must not touch it; else the code of the failed look-up.
    // *cannotTell is set with 1004 when every setting is as the creation
    // sent it but the project holds something or has lists: filled after
    // the copy's own creation, or someone else's; no one can tell.
    int madeByLostRequest(const kestCopyProjectProjectInfo& pair, bool* cannotTell);
    // After a lost answer to the documents' copy: whether the vault took
    // this copy, told by what of its own it holds (its documents in its new
    // projects), never by another copy's status. While a copy runs that has
    // made none of this copy's documents yet, it may be this one before its
    // first document or another administrator's: the vault-status window
    // waits for it to end, and the vault is looked at again. 0 with *taken
    // set or not; the code of a failed look-up; or kUndecided when the user
    // closed that window first.
    static constexpr int kUndecided = -1;
    int findOwnCopy(bool* taken);
    // The vault-status window until the copy ends, the user closes it or
    // gives up after a lost poll or on a vault that left its poll unanswered
    // (false then).
    bool follow();
    bool copyAccessLists();
    // The account, read back from the vault.
    void tell();

    QWidget* m_pOwner;
    kestCopyProjectInfo& m_copy;
    QList<kestCopyProjectProjectInfo> m_pairs;
    // New name and new project of each document.
    QList<std::pair<QString, QString>> m_documents;
    QList<kestCopyProjectProjectInfo> m_created;
    QList<kestCopyProjectProjectInfo> m_taken;
    // How many pairs this copy may have made: those it asked for, but for
    // one the vault refused.
    qsizetype m_nTried = 0;
    // Why the copy did not end as asked, one line; empty while it goes well.
    QString m_strReason;
    // Requests the vault refused on the way (access lists), one line each.
    QStringList m_failures;
    int m_nLastCode = 0;
    bool m_bCopied = false;
    // The user closed the vault-status window while the vault copied.
    bool m_bWindowClosed = false;
    // The user gave up a wait on a vault that did not answer: the copy asks
    // it nothing more, the account's reading included.
    bool m_bGivenUp = false;
    // Pairs whose creation was sent but not answered: the vault may hold them.
    QList<kestCopyProjectProjectInfo> m_maybeCreated;
    // Pairs whose project the vault holds after a lost creation, which the
    // copy could not tell from its own: the vault may have made them for it.
    QList<kestCopyProjectProjectInfo> m_cannotTell;
    // The copy stopped at a lost connection: the vault may have gone with it.
    bool m_bStoppedOnLoss = false;
    // Pairs both of whose access lists the copy wrote.
    QSet<QString> m_listsCopied;
    // The vault took the documents' copy; or it was sent and its answer
    // never came, so the vault may have taken it.
    bool m_bCopyTaken = false;
    bool m_bCopyUnanswered = false;
    // The vault-status window saw the copy end.
    bool m_bCopyEnded = false;
};
