#pragma once
// One workflow status in the form the workflow page edits it, and the
// translation between it and the status's rules. Statuses are referred to
// by their list position: the check-in choice is 0 to 4 for the fixed
// behaviours and 5 + n for the status at position n, the other-revisions
// choice 0 for no change and 1 + n for the status at position n. Nothing
// here needs a window.

#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class kestStatusInfo;
class kestStatusItem;
class kestStatusPositions;

// What the page edits of one status.
struct kestStatusEditValues
{
    QString project;
    QString owner;
    QStringList readExceptions;
    qint32 readRestricted = 1;
    QStringList writeExceptions;
    qint32 writeRestricted = 1;
    qint32 allow[4] = {1, 1, 1, 1};
    qint32 checkInChoice = 0;
    qint32 otherRevsChoice = 0;
    qint32 subsequentAllowed = 1;
};

struct kestStatusEditRecord : kestStatusEditValues
{
    static constexpr int kFirstStatusCheckInChoice = 5;
    static constexpr int kFirstStatusOtherRevsChoice = 1;

    // The status as the server sent it (null for a status added on the page)
    // and the values read from it, with the names its two status rules gave:
    // a status nobody changed is saved as it came, rule for rule.
    std::shared_ptr<kestStatusItem> read;
    kestStatusEditValues readValues;
    QString readCheckInStatus;
    QString readOtherRevsStatus;

    // A status as its rules say; statusNames are the workflow's names in
    // order, anyOwnerText the owner text that stands for an empty owner.
    // The restriction flags stay as the rule has them, and so do its
    // exception lists: a status nobody touches is saved as it came.
    static kestStatusEditRecord FromRules(const kestStatusItem& item, const QStringList& statusNames,
                                          const QString& anyOwnerText);
    // The same with the names' positions looked up once for a whole load.
    static kestStatusEditRecord FromRules(const kestStatusItem& item, const kestStatusPositions& positions,
                                          const QString& anyOwnerText);
    // Whether the values are still those read, the status choices naming the
    // same statuses in statusNames (the names in list order now); exception
    // lists count as unchanged in any order, as the access list rebuilds
    // them in its row order. namesAsRead: statusNames are still those the
    // load gave, in its order, so a choice names the status it named as
    // long as it keeps its number.
    bool SameAsRead(const QStringList& statusNames, bool namesAsRead = false) const;
    // Appends the status's rules: those read, unchanged, when SameAsRead;
    // otherwise built from the values (types 2 and 3 only when present, then
    // 5, 1, 6, 4, 7), in the order the server held them for the types it
    // held, so that an edit moves no rule. statusNames are the names in list
    // order at the time of saving.
    void AppendRules(kestStatusItem& item, const QStringList& statusNames, const QString& anyOwnerText) const;
    // Appends the status named statusNames[position] to workflow: the item
    // read, shared, when it is unchanged and so named; else a new item with
    // the rules AppendRules gives.
    void AppendStatus(kestStatusInfo& workflow, int position, const QStringList& statusNames,
                      const QString& anyOwnerText, bool namesAsRead = false) const;

private:
    void appendRule(kestStatusItem& item, int type, const QStringList& statusNames,
                    const QString& anyOwnerText) const;
};

// The workflow's status names by name without regard to case, the first
// position of a name kept: a load builds it once, so reading the rules of
// every status costs no search through the names per rule.
class kestStatusPositions
{
public:
    explicit kestStatusPositions(const QStringList& names);
    // The position of the first status of that name; -1 when there is none.
    int Find(const QString& name) const;

private:
    QHash<QString, int> m_first;
    // The names as written: most rules name a status exactly as the list
    // does, found without folding the name. Left empty when two names differ
    // only in case, where only the folded lookup knows which comes first.
    QHash<QString, int> m_exact;
};

// The status at position was removed: references to it become "no status",
// references after it move up by one.
void RemoveStatusReferences(const QList<kestStatusEditRecord*>& records, int position);
// The statuses at a and b changed places: their references are exchanged.
void SwapStatusReferences(const QList<kestStatusEditRecord*>& records, int a, int b);
