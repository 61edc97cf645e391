/*
 * Converts a status's stored rules into the flat values an edit record holds, and writes the
 * record back as rules. FromRules reads each known rule kind into fields, turns a named target
 * status into a choice offset by its list position, and snapshots the result in readValues.
 * SameAsRead compares the current fields with that snapshot and matches status choices by name.
 * AppendStatus and AppendRules use it to reuse the item read from the server when nothing changed,
 * and otherwise rebuild the rules in a stable order. RemoveStatusReferences and
 * SwapStatusReferences keep choices aimed at the same statuses while the list is edited.
 */
#include "pages/server/kestStatusEditRecord.h"

#include "model/kestStatusInfo.h"
#include "model/kestStatusRule.h"
#include "platform/CSortStringArray.h"

#include <algorithm>

namespace {

// The status a choice names (first is the choice of position 0), or empty.
QString statusAt(const QStringList& names, int choice, int first)
{
    // Example: with first 10 and choice 12 the position is 2, giving names[2]; a choice below
    // first or past the end of the list gives an empty name.
    const int position = choice - first;
    return position >= 0 && position < names.size() ? names[position] : QString();
}

} // namespace

kestStatusPositions::kestStatusPositions(const QStringList& names)
{
    m_first.reserve(names.size());
    m_exact.reserve(names.size());
    // From the last name up, so the first position of a name is the one kept.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        // Later inserts overwrite earlier ones, so both maps end up holding the first position of
        // each key.
        m_first.insert(names[i].toCaseFolded(), int(i));
        m_exact.insert(names[i], int(i));
    }
    // When two names differ only in case, they share one folded key and the sizes differ; the
    // exact map is then emptied, so every spelling of those names finds the first of them.
    if (m_exact.size() != m_first.size())
        m_exact.clear();
}

int kestStatusPositions::Find(const QString& name) const
{
    // The name is case-folded only when its exact spelling is not found.
    if (const auto exact = m_exact.constFind(name); exact != m_exact.constEnd())
        return exact.value();
    return m_first.value(name.toCaseFolded(), -1);
}

kestStatusEditRecord kestStatusEditRecord::FromRules(const kestStatusItem& item, const QStringList& statusNames,
                                                     const QString& anyOwnerText)
{
    // This overload builds the position index on every call; the overload that takes
    // kestStatusPositions lets one index serve many statuses.
    return FromRules(item, kestStatusPositions(statusNames), anyOwnerText);
}

kestStatusEditRecord kestStatusEditRecord::FromRules(const kestStatusItem& item, const kestStatusPositions& positions,
                                                     const QString& anyOwnerText)
{
    kestStatusEditRecord record;
    using F = kestStatusRuleFactory;
    if (auto* move = dynamic_cast<const kestStatusRuleMoveToProject*>(item.FindRule(F::typeMoveToProject)))
        record.project = move->GetProject();
    if (auto* owner = dynamic_cast<const kestStatusRuleChangeOwner*>(item.FindRule(F::typeChangeOwner)))
        record.owner = owner->GetOwner().isEmpty() ? anyOwnerText : owner->GetOwner();

    // For a status without an access rule, neither side is restricted and both exception lists
    // stay empty.
    record.readRestricted = 0;
    record.writeRestricted = 0;
    if (auto* access = dynamic_cast<const kestStatusRuleAccessControl*>(item.FindRule(F::typeAccessControl))) {
        record.readRestricted = access->GetReadRestriction() ? 1 : 0;
        record.writeRestricted = access->GetWriteRestriction() ? 1 : 0;
        access->GetReadExceptions(record.readExceptions);
        access->GetWriteExceptions(record.writeExceptions);
    }

    for (qint32& flag : record.allow)
        flag = 0;
    if (auto* restriction =
            dynamic_cast<const kestStatusRuleCheckInRevRestriction*>(item.FindRule(F::typeCheckInRevRestriction)))
        for (int i = 0; i < 4; ++i)
            record.allow[i] = restriction->GetAllow(i) ? 1 : 0;

    // Without the rule a status allows the change, as a new one does.
    if (auto* subsequent =
            dynamic_cast<const kestStatusRuleChangeFromSubsequentItem*>(item.FindRule(F::typeChangeFromSubsequentItem)))
        record.subsequentAllowed = subsequent->GetAllowed() ? 1 : 0;

    record.otherRevsChoice = 0;
    if (auto* other =
            dynamic_cast<const kestStatusRuleChangeOtherRevsStatus*>(item.FindRule(F::typeChangeOtherRevsStatus))) {
        // Only behaviour 5 names a target status. Any other behaviour, or a name that is not in
        // the list, reads as choice 0.
        if (other->GetBehavior() == 5) {
            const int position = positions.Find(other->GetStatus());
            record.otherRevsChoice = position < 0 ? 0 : kFirstStatusOtherRevsChoice + position;
        }
    }

    record.checkInChoice = 0;
    if (auto* checkIn =
            dynamic_cast<const kestStatusRuleCheckInChangeStatus*>(item.FindRule(F::typeCheckInChangeStatus))) {
        const int behavior = checkIn->GetBehavior();
        // Behaviours 1 to 4 keep their own number as the choice. Behaviour 5 becomes
        // kFirstStatusCheckInChoice plus the target's position; for example, position 3 gives
        // kFirstStatusCheckInChoice + 3.
        if (behavior >= 1 && behavior <= 4) {
            record.checkInChoice = behavior;
        } else if (behavior == 5) {
            const int position = positions.Find(checkIn->GetStatus());
            record.checkInChoice = position < 0 ? 0 : kFirstStatusCheckInChoice + position;
            // The name is kept as the rule spells it, so SameAsRead can compare names after the
            // list moves.
            if (position >= 0)
                record.readCheckInStatus = checkIn->GetStatus();
        }
    }
    // A positive choice means the target was found, so the rule exists and its spelled name is
    // stored.
    if (record.otherRevsChoice > 0)
        record.readOtherRevsStatus = dynamic_cast<const kestStatusRuleChangeOtherRevsStatus*>(
                                         item.FindRule(F::typeChangeOtherRevsStatus))
                                         ->GetStatus();
    record.readValues = record;
    return record;
}

bool kestStatusEditRecord::SameAsRead(const QStringList& statusNames, bool namesAsRead) const
{
    // A record without a read item always counts as changed.
    if (!read)
        return false;
    // A status choice stands for a name: the list may have moved since.
    auto sameStatus = [&](qint32 choice, qint32 readChoice, int first, const QString& readName) {
        // Choices below first compare by number, and so does every choice when namesAsRead is set.
        if (namesAsRead || choice < first || readChoice < first)
            return choice == readChoice;
        const qsizetype position = choice - first;
        // A choice past the end of the list names no status and counts as changed.
        if (position >= statusNames.size())
            return false;
        // Mostly the rule spells the name as the list does.
        const QString& name = statusNames.at(position);
        return name == readName || name.compare(readName, Qt::CaseInsensitive) == 0;
    };
    auto sameNames = [](const QStringList& now, const QStringList& then) {
        if (now == then)
            return true;
        // Exception lists compare as multisets: the same names in any order are equal, and lists
        // of different lengths never are.
        if (now.size() != then.size())
            return false;
        QStringList a = now;
        QStringList b = then;
        a.sort();
        b.sort();
        return a == b;
    };
    // A value nobody edited still shares the text read: the same units
    // need no comparison, and a large workflow's texts stay unread.
    auto sameText = [](const QString& now, const QString& then) {
        return (now.constData() == then.constData() && now.size() == then.size()) || now == then;
    };
    const kestStatusEditValues& r = readValues;
    // Every value taken from the rules must be compared here; a field left out would let its edits
    // be lost when the read item is reused.
    return sameText(project, r.project) && sameText(owner, r.owner) && readRestricted == r.readRestricted &&
           writeRestricted == r.writeRestricted && std::equal(allow, allow + 4, r.allow) &&
           subsequentAllowed == r.subsequentAllowed &&
           sameStatus(checkInChoice, r.checkInChoice, kFirstStatusCheckInChoice, readCheckInStatus) &&
           sameStatus(otherRevsChoice, r.otherRevsChoice, kFirstStatusOtherRevsChoice, readOtherRevsStatus) &&
           sameNames(readExceptions, r.readExceptions) && sameNames(writeExceptions, r.writeExceptions);
}

void kestStatusEditRecord::AppendRules(kestStatusItem& item, const QStringList& statusNames,
                                       const QString& anyOwnerText) const
{
    // The item copies the read item and then gets its own name back, so a renamed but otherwise
    // unchanged status keeps the rules exactly as read.
    if (SameAsRead(statusNames)) {
        const QString name = item.GetValue();
        item.CopyFrom(read.get());
        item.SetValue(name);
        return;
    }
    using F = kestStatusRuleFactory;
    // The kinds in the order the server held them, then those it lacked in
    // the usual order; MoveToProject and ChangeOwner only when present.
    constexpr int kUsual[7] = {F::typeMoveToProject,       F::typeChangeOwner,
                               F::typeAccessControl,       F::typeCheckInRevRestriction,
                               F::typeChangeFromSubsequentItem, F::typeCheckInChangeStatus,
                               F::typeChangeOtherRevsStatus};
    int order[7];
    int count = 0;
    // Slots are indexed by type 1 to 7, hence eight slots; any type outside that range is ignored.
    bool placed[8] = {};
    auto place = [&](int type) {
        if (type < 1 || type > 7 || placed[type])
            return;
        // An empty project or owner writes no rule of that kind, even if the server had one.
        if ((type == F::typeMoveToProject && project.isEmpty()) || (type == F::typeChangeOwner && owner.isEmpty()))
            return;
        placed[type] = true;
        order[count++] = type;
    };
    // Example: a read item holding AccessControl and then ChangeOwner keeps that order;
    // MoveToProject follows when a project is set, then the remaining kinds in the usual order.
    if (read)
        for (int i = 0; i < read->GetRuleCount(); ++i)
            place(read->GetRule(i)->GetType());
    for (int type : kUsual)
        place(type);

    for (int at = 0; at < count; ++at)
        appendRule(item, order[at], statusNames, anyOwnerText);
}

void kestStatusEditRecord::AppendStatus(kestStatusInfo& workflow, int position, const QStringList& statusNames,
                                        const QString& anyOwnerText, bool namesAsRead) const
{
    // The name is only looked at: no copy of it per status.
    const QString noName;
    // A position outside the list gives an empty name.
    const QString& name = position >= 0 && position < statusNames.size() ? statusNames.at(position) : noName;
    // The read item is shared as it is only if it carries this position's name (or names count as
    // read) and no value changed; otherwise a new item is built.
    if (read && (namesAsRead || read->GetValue() == name) && SameAsRead(statusNames, namesAsRead)) {
        workflow.AddSharedItem(read);
        return;
    }
    kestStatusItem* item = workflow.AddItem();
    item->SetValue(name);
    AppendRules(*item, statusNames, anyOwnerText);
}

void kestStatusEditRecord::appendRule(kestStatusItem& item, int type, const QStringList& statusNames,
                                      const QString& anyOwnerText) const
{
    using F = kestStatusRuleFactory;
    switch (type) {
    case F::typeMoveToProject: {
        QString trimmed = project;
        // Only leading white space is removed; trailing white space is kept.
        while (!trimmed.isEmpty() && trimmed.front().isSpace())
            trimmed.remove(0, 1);
        item.AddRuleMoveToProject()->SetProject(trimmed);
        break;
    }
    case F::typeChangeOwner: {
        // The any-owner text, compared by collation without regard to case, is stored as an empty
        // owner, the reverse of FromRules.
        const bool any = CSortStringArray::CompareCollateNoCase(&owner, &anyOwnerText) == 0;
        item.AddRuleChangeOwner()->SetOwner(any ? QString() : owner);
        break;
    }
    case F::typeAccessControl: {
        kestStatusRuleAccessControl* access = item.AddRuleAccessControl();
        access->SetReadRestriction(readRestricted != 0);
        access->SetWriteRestriction(writeRestricted != 0);
        access->SetReadExceptions(readExceptions);
        access->SetWriteExceptions(writeExceptions);
        break;
    }
    case F::typeCheckInRevRestriction: {
        kestStatusRuleCheckInRevRestriction* restriction = item.AddRuleCheckInRevRestriction();
        for (int i = 0; i < 4; ++i)
            restriction->SetAllow(i, allow[i] != 0);
        break;
    }
    case F::typeChangeFromSubsequentItem:
        item.AddRuleChangeFromSubsequentItem()->SetAllowed(subsequentAllowed != 0);
        break;
    case F::typeCheckInChangeStatus: {
        kestStatusRuleCheckInChangeStatus* checkIn = item.AddRuleCheckInChangeStatus();
        const QString checkInStatus = statusAt(statusNames, checkInChoice, kFirstStatusCheckInChoice);
        // Choices below kFirstStatusCheckInChoice are fixed behaviours written without a status. A
        // status choice whose name cannot be found falls back to behaviour 0.
        if (checkInChoice >= 0 && checkInChoice < kFirstStatusCheckInChoice)
            checkIn->SetBehavior(checkInChoice, QString());
        else if (!checkInStatus.isEmpty())
            checkIn->SetBehavior(5, checkInStatus);
        else
            checkIn->SetBehavior(0, QString());
        break;
    }
    case F::typeChangeOtherRevsStatus: {
        kestStatusRuleChangeOtherRevsStatus* other = item.AddRuleChangeOtherRevsStatus();
        const QString otherStatus = statusAt(statusNames, otherRevsChoice, kFirstStatusOtherRevsChoice);
        // Here any choice that names no status, fixed ones included, is written as behaviour 0.
        if (otherStatus.isEmpty())
            other->SetBehavior(0, QString());
        else
            other->SetBehavior(5, otherStatus);
        break;
    }
    default:
        break;
    }
}

void RemoveStatusReferences(const QList<kestStatusEditRecord*>& records, int position)
{
    // Example: removing position 2 resets a choice of first + 2 to 0 and shifts first + 3 down to
    // first + 2, so later statuses keep their targets.
    const int checkIn = kestStatusEditRecord::kFirstStatusCheckInChoice + position;
    const int other = kestStatusEditRecord::kFirstStatusOtherRevsChoice + position;
    for (kestStatusEditRecord* record : records) {
        if (record->checkInChoice == checkIn)
            record->checkInChoice = 0;
        else if (record->checkInChoice > checkIn)
            --record->checkInChoice;
        if (record->otherRevsChoice == other)
            record->otherRevsChoice = 0;
        else if (record->otherRevsChoice > other)
            --record->otherRevsChoice;
    }
}

void SwapStatusReferences(const QList<kestStatusEditRecord*>& records, int a, int b)
{
    // Swapping a position with itself changes nothing.
    if (a == b)
        return;
    auto swap = [](qint32& choice, int first, int a, int b) {
        // Only choices that name a or b move; fixed choices and choices naming other statuses stay
        // as they are.
        if (choice == first + a)
            choice = first + b;
        else if (choice == first + b)
            choice = first + a;
    };
    for (kestStatusEditRecord* record : records) {
        swap(record->checkInChoice, kestStatusEditRecord::kFirstStatusCheckInChoice, a, b);
        swap(record->otherRevsChoice, kestStatusEditRecord::kFirstStatusOtherRevsChoice, a, b);
    }
}
