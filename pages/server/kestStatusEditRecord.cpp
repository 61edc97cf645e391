#include "pages/server/kestStatusEditRecord.h"

#include "model/kestStatusInfo.h"
#include "model/kestStatusRule.h"
#include "platform/CSortStringArray.h"

namespace {

// The status a choice names (first is the choice of position 0), or empty.
QString statusAt(const QStringList& names, int choice, int first)
{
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
        m_first.insert(names[i].toCaseFolded(), int(i));
        m_exact.insert(names[i], int(i));
    }
    if (m_exact.size() != m_first.size())
        m_exact.clear();
}

int kestStatusPositions::Find(const QString& name) const
{
    if (const auto exact = m_exact.constFind(name); exact != m_exact.constEnd())
        return exact.value();
    return m_first.value(name.toCaseFolded(), -1);
}

kestStatusEditRecord kestStatusEditRecord::FromRules(const kestStatusItem& item, const QStringList& statusNames,
                                                     const QString& anyOwnerText)
{
    return FromRules(item, kestStatusPositions(statusNames), anyOwnerText);
}

kestStatusEditRecord kestStatusEditRecord::FromRules(const kestStatusItem& item, const kestStatusPositions& positions,
                                                     const QString& anyOwnerText)
{
    kestStatusEditRecord record;
    using F = kestStatusRuleFactory;
    if (auto* move = dynamic_cast<kestStatusRuleMoveToProject*>(item.FindRule(F::typeMoveToProject)))
        record.project = move->GetProject();
    if (auto* owner = dynamic_cast<kestStatusRuleChangeOwner*>(item.FindRule(F::typeChangeOwner)))
        record.owner = owner->GetOwner().isEmpty() ? anyOwnerText : owner->GetOwner();

    record.readRestricted = 0;
    record.writeRestricted = 0;
    if (auto* access = dynamic_cast<kestStatusRuleAccessControl*>(item.FindRule(F::typeAccessControl))) {
        record.readRestricted = access->GetReadRestriction() ? 1 : 0;
        record.writeRestricted = access->GetWriteRestriction() ? 1 : 0;
        access->GetReadExceptions(record.readExceptions);
        access->GetWriteExceptions(record.writeExceptions);
    }

    for (qint32& flag : record.allow)
        flag = 0;
    if (auto* restriction =
            dynamic_cast<kestStatusRuleCheckInRevRestriction*>(item.FindRule(F::typeCheckInRevRestriction)))
        for (int i = 0; i < 4; ++i)
            record.allow[i] = restriction->GetAllow(i) ? 1 : 0;

    // Without the rule a status allows the change, as a new one does.
    if (auto* subsequent =
            dynamic_cast<kestStatusRuleChangeFromSubsequentItem*>(item.FindRule(F::typeChangeFromSubsequentItem)))
        record.subsequentAllowed = subsequent->GetAllowed() ? 1 : 0;

    record.otherRevsChoice = 0;
    if (auto* other = dynamic_cast<kestStatusRuleChangeOtherRevsStatus*>(item.FindRule(F::typeChangeOtherRevsStatus))) {
        if (other->GetBehavior() == 5) {
            const int position = positions.Find(other->GetStatus());
            record.otherRevsChoice = position < 0 ? 0 : kFirstStatusOtherRevsChoice + position;
        }
    }

    record.checkInChoice = 0;
    if (auto* checkIn = dynamic_cast<kestStatusRuleCheckInChangeStatus*>(item.FindRule(F::typeCheckInChangeStatus))) {
        const int behavior = checkIn->GetBehavior();
        if (behavior >= 1 && behavior <= 4) {
            record.checkInChoice = behavior;
        } else if (behavior == 5) {
            const int position = positions.Find(checkIn->GetStatus());
            record.checkInChoice = position < 0 ? 0 : kFirstStatusCheckInChoice + position;
        }
    }
    return record;
}

void kestStatusEditRecord::AppendRules(kestStatusItem& item, const QStringList& statusNames,
                                       const QString& anyOwnerText) const
{
    if (!project.isEmpty()) {
        QString trimmed = project;
        while (!trimmed.isEmpty() && trimmed.front().isSpace())
            trimmed.remove(0, 1);
        item.AddRuleMoveToProject()->SetProject(trimmed);
    }
    if (!owner.isEmpty()) {
        const bool any = CSortStringArray::CompareCollateNoCase(&owner, &anyOwnerText) == 0;
        item.AddRuleChangeOwner()->SetOwner(any ? QString() : owner);
    }

    kestStatusRuleAccessControl* access = item.AddRuleAccessControl();
    access->SetReadRestriction(readRestricted != 0);
    access->SetWriteRestriction(writeRestricted != 0);
    access->SetReadExceptions(readExceptions);
    access->SetWriteExceptions(writeExceptions);

    kestStatusRuleCheckInRevRestriction* restriction = item.AddRuleCheckInRevRestriction();
    for (int i = 0; i < 4; ++i)
        restriction->SetAllow(i, allow[i] != 0);

    item.AddRuleChangeFromSubsequentItem()->SetAllowed(subsequentAllowed != 0);

    kestStatusRuleCheckInChangeStatus* checkIn = item.AddRuleCheckInChangeStatus();
    const QString checkInStatus = statusAt(statusNames, checkInChoice, kFirstStatusCheckInChoice);
    if (checkInChoice >= 0 && checkInChoice < kFirstStatusCheckInChoice)
        checkIn->SetBehavior(checkInChoice, QString());
    else if (!checkInStatus.isEmpty())
        checkIn->SetBehavior(5, checkInStatus);
    else
        checkIn->SetBehavior(0, QString());

    kestStatusRuleChangeOtherRevsStatus* other = item.AddRuleChangeOtherRevsStatus();
    const QString otherStatus = statusAt(statusNames, otherRevsChoice, kFirstStatusOtherRevsChoice);
    if (otherStatus.isEmpty())
        other->SetBehavior(0, QString());
    else
        other->SetBehavior(5, otherStatus);
}

void RemoveStatusReferences(const QList<kestStatusEditRecord*>& records, int position)
{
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
    if (a == b)
        return;
    auto swap = [](qint32& choice, int first, int a, int b) {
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
