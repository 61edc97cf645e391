/*
 * Reads a project's revision data into an owned model of documents and their revisions, numbers
 * each revision within its level, and selects revisions for the delete or restore list.
 * ReadRevisionData fetches the flat list and hands it to ParseRevisionData, which frees the old
 * model and reads one document at a time through parseDocument. Each document's revisions are
 * sorted by level, and numberRevisions gives them positions and groups. The numbering uses the
 * scheme values that SetRevisionScheme stores, so the scheme must be set before parsing.
 * SelectByCriteria and SelectAllRevisions then set the selection flags on the revisions of one
 * list.
 */
#include "operations/kestDeleteRev.h"

#include "model/kestDeleteRevInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestStatusRule.h"
#include "platform/CException.h"
#include "protocol/kestAdminConnection.h"

#include <ctime>
#include <memory>

namespace {

// Turns seconds into whole days for the age criterion.
constexpr qint64 kSecondsPerDay = 86400;

// Any other state word leaves a revision in its unknown state: it is in neither list and gets no
// date text.
const QString kActive = QStringLiteral("ACTIVE");
const QString kRestorable = QStringLiteral("RESTORABLE");
const QString kArchived = QStringLiteral("ARCHIVED");

} // namespace

kestDeleteRev::~kestDeleteRev()
{
    FreeRevisionData();
}

void kestDeleteRev::SetRevisionScheme(const kestRevisionInfo& scheme)
{
    m_bUseSequentialRev = scheme.m_UseSequentialRev != 0;
    m_bTrailingRevOptional = scheme.m_TrailingRevOptional != 0;
    // value(0) gives an empty text when the scheme list is empty, so the prefix is then just the
    // separator. A 1-character first entry with a 1-character separator makes the primary prefix
    // 2, and the same lengths at the secondary level make the secondary prefix 4.
    m_nPrimaryPrefix = scheme.m_PrimaryScheme.value(0).size() + scheme.m_PrimarySeparator.size();
    m_nSecondaryPrefix =
        m_nPrimaryPrefix + scheme.m_SecondaryScheme.value(0).size() + scheme.m_SecondarySeparator.size();
}

int kestDeleteRev::ReadRevisionScheme(kestAdminConnection& connection)
{
    kestRevisionInfo scheme;
    const int result = connection.GetRevisionInfo(scheme);
    // A failed request keeps the scheme values already held.
    if (result == 0)
        SetRevisionScheme(scheme);
    return result;
}

kestError kestDeleteRev::ReadRevisionData(kestAdminConnection& connection)
{
    kestDeleteRevInfo info;
    info.m_Project = m_strProject;
    const kestError error = connection.GetRevData(info);
    if (!error.IsOK())
        return error;
    // The invalid-argument exception is thrown as a heap pointer, so Delete frees it here.
    // ParseRevisionData has already emptied the model before rethrowing.
    try {
        ParseRevisionData(info.m_ArchiveData);
    } catch (CInvalidArgException* e) {
        e->Delete();
        return kestError(kMalformedRevisionData, QStringLiteral("The revision data ends inside an entry."));
    }
    return error;
}

qint64 kestDeleteRev::ParseDayTime(QStringView text)
{
    // Days, hours and minutes in that order, each up to the next colon; the
    // rest is seconds, so "2:1" is two days and a second.
    qint64 parts[3] = {0, 0, 0};
    QStringView rest = text;
    for (qint64& part : parts) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            break;
        // Missing parts stay zero, so "5" is 5 seconds. "1:2:3:4" gives ((1*24+2)*60+3)*60+4 =
        // 93784 seconds.
        part = kestRuleDecimalValue(rest.left(colon));
        rest = rest.mid(colon + 1);
    }
    const qint64 seconds = kestRuleDecimalValue(rest);
    return ((parts[0] * 24 + parts[1]) * 60 + parts[2]) * 60 + seconds;
}

QString kestDeleteRev::FormatRevisionDate(qint64 seconds)
{
    const std::time_t time = std::time_t(seconds);
    std::tm local{};
    // Converts in the local time zone. strftime returns 0 when the text does not fit, which also
    // gives an empty result.
    if (!localtime_r(&time, &local))
        return QString();
    char buffer[128];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%A, %B %d, %Y", &local);
    return length ? QString::fromLocal8Bit(buffer, qsizetype(length)) : QString();
}

void kestDeleteRev::FreeRevisionData()
{
    // Each document owns its revisions, so pointers handed out by GetDocuments are invalid after
    // this.
    for (kestDeleteDocItem* document : std::as_const(m_documents)) {
        qDeleteAll(document->m_Revisions);
        delete document;
    }
    m_documents.clear();
}

int kestDeleteRev::ParseRevisionData(const QStringList& data)
{
    FreeRevisionData();
    m_nActive = 0;
    m_nRestorable = 0;
    // The model is already empty and the counts are zero when this throws.
    if (data.size() < 2)
        AfxThrowInvalidArgException();
    m_strProject = data[0];
    m_serverTime = ParseDayTime(data[1]);
    int revisions = 0;
    qsizetype at = 2;
    try {
        while (at < data.size())
            at = parseDocument(data, at, &revisions);
    } catch (CInvalidArgException*) {
        // Half a model is never shown: the lists fill from complete data only.
        FreeRevisionData();
        m_nActive = 0;
        m_nRestorable = 0;
        throw;
    }
    return revisions;
}

qsizetype kestDeleteRev::parseDocument(const QStringList& data, qsizetype at, int* revisions)
{
    // A document header needs its four texts and the entry count.
    if (data.size() - at < 5)
        AfxThrowInvalidArgException();
    auto* document = new kestDeleteDocItem;
    // Appended before its revisions are read, so a throw midway still frees it through
    // FreeRevisionData.
    m_documents.append(document);
    document->m_Text1 = data[at];
    document->m_Text2 = data[at + 1];
    document->m_Text3 = data[at + 2];
    document->m_Text4 = data[at + 3];
    const int count = kestRuleDecimalValue(data[at + 4]);
    at += 5;

    QList<kestDeleteRevItem*> primary;
    QList<kestDeleteRevItem*> secondary;
    QList<kestDeleteRevItem*> tertiary;
    for (int i = 0; i < count; ++i) {
        if (data.size() - at < 4)
            AfxThrowInvalidArgException();
        auto* rev = new kestDeleteRevItem;
        rev->m_pDoc = document;
        document->m_Revisions.append(rev);
        rev->m_Name = data[at];
        rev->m_Type = kestRuleDecimalValue(data[at + 1]);
        // Without sequential revisions and with the trailing level required,
        // a lone primary level is numbered as a secondary one.
        if (!m_bUseSequentialRev && !m_bTrailingRevOptional && rev->m_Type == 1)
            rev->m_Type = 2;
        rev->m_Time = ParseDayTime(data[at + 2]);
        const QString& word = data[at + 3];
        at += 4;
        if (word == kActive) {
            rev->m_State = kestDeleteRevItem::stateActive;
            ++m_nActive;
        } else if (word == kRestorable || word == kArchived) {
            if (at >= data.size())
                AfxThrowInvalidArgException();
            rev->m_State =
                word == kRestorable ? kestDeleteRevItem::stateRestorable : kestDeleteRevItem::stateArchived;
            rev->m_StateText = data[at++];
            ++m_nRestorable;
        }
        if (rev->m_State != kestDeleteRevItem::stateUnknown)
            rev->m_DateText = FormatRevisionDate(rev->m_Time);
        ++*revisions;
        // The group is first the running count of the level above; the
        // numbering turns it into a count from the end.
        switch (rev->m_Type) {
        case 1:
            primary.append(rev);
            break;
        case 2:
            // Records how many primaries came before this entry. With three primaries in all, a
            // secondary that follows two of them gets 2 here and 3 - 2 = 1 after numbering.
            rev->m_Group = qint32(primary.size());
            secondary.append(rev);
            break;
        case 3:
            rev->m_Group = qint32(secondary.size());
            tertiary.append(rev);
            break;
        // Levels outside 1 to 3 get no position or group and never match by count.
        default:
            break;
        }
    }
    numberRevisions(primary, secondary, tertiary);
    return at;
}

void kestDeleteRev::numberRevisions(QList<kestDeleteRevItem*>& primary, QList<kestDeleteRevItem*>& secondary,
                                    QList<kestDeleteRevItem*>& tertiary) const
{
    const qint32 primaries = qint32(primary.size());
    const qint32 secondaries = qint32(secondary.size());
    // Position 0 is the last entry of its level, so three primaries get 2, 1 and 0 in list order.
    for (qsizetype i = primary.size() - 1, position = 0; i >= 0; --i, ++position)
        primary[i]->m_PrimaryPos = qint32(position);
    for (qsizetype i = secondary.size() - 1, position = 0; i >= 0; --i, ++position) {
        secondary[i]->m_SecondaryPos = qint32(position);
        secondary[i]->m_Group = primaries - secondary[i]->m_Group;
    }
    for (qsizetype i = tertiary.size() - 1, position = 0; i >= 0; --i, ++position) {
        tertiary[i]->m_TertiaryPos = qint32(position);
        tertiary[i]->m_Group = secondaries - tertiary[i]->m_Group;
    }
    // Without sequential revisions, the name prefixes replace the secondary and tertiary
    // positions, and also the groups unless the trailing level is optional.
    if (!m_bUseSequentialRev) {
        numberByPrefix(secondary, m_nPrimaryPrefix, false);
        numberByPrefix(tertiary, m_nSecondaryPrefix, true);
    }
}

void kestDeleteRev::numberByPrefix(QList<kestDeleteRevItem*>& sequence, qsizetype prefixLength,
                                   bool tertiary) const
{
    // Revisions that share the higher-level part of their name form a group;
    // a name no longer than that part stays in the group before it.
    QString prefix;
    qint32 group = -1;
    qint32 position = 0;
    // Walked from the end, so group 0 is the last prefix and position 0 is the last revision
    // within each group. With prefix length 2, "A.1", "A.2", "B.1" get groups 1, 1, 0 and
    // positions 1, 0, 0. Names no longer than the prefix that come before any group keep group -1.
    for (qsizetype i = sequence.size() - 1; i >= 0; --i) {
        kestDeleteRevItem* rev = sequence[i];
        if (rev->m_Name.size() > prefixLength && QStringView(rev->m_Name).left(prefixLength) != prefix) {
            prefix = rev->m_Name.left(prefixLength);
            ++group;
            position = 0;
        }
        if (!m_bTrailingRevOptional)
            rev->m_Group = group;
        (tertiary ? rev->m_TertiaryPos : rev->m_SecondaryPos) = position++;
    }
}

bool kestDeleteRev::IsInList(const kestDeleteRevItem& rev, List which)
{
    if (which == deleteList)
        return rev.m_State == kestDeleteRevItem::stateActive;
    return rev.m_State == kestDeleteRevItem::stateRestorable ||
           rev.m_State == kestDeleteRevItem::stateArchived;
}

int kestDeleteRev::criterionValue(int editId) const
{
    return kestRuleDecimalValue(GetCriterionText(editId));
}

bool kestDeleteRev::matchesCount(const kestDeleteRevItem& rev, List which, const int counts[3]) const
{
    // A position at or beyond the kept count matches the delete list. With a primary count of 2,
    // positions 0 and 1 are kept.
    bool primary = rev.m_PrimaryPos >= counts[0];
    bool secondary = rev.m_SecondaryPos >= counts[1];
    bool tertiary = rev.m_TertiaryPos >= counts[2];
    if (!m_bUseSequentialRev) {
        // Whole groups beyond the kept ones go as well.
        if (rev.m_Type == 2 && !secondary && rev.m_Group >= counts[0])
            secondary = true;
        if (rev.m_Type == 3 && !tertiary && rev.m_Group >= counts[1])
            tertiary = true;
    }
    // The restore list inverts the test: it takes the revisions that lie within the kept counts.
    if (which == restoreList) {
        primary = !primary;
        secondary = !secondary;
        tertiary = !tertiary;
    }
    return (rev.m_Type == 1 && primary) || (rev.m_Type == 2 && secondary) || (rev.m_Type == 3 && tertiary);
}

int kestDeleteRev::SelectByCriteria(List which, bool select, bool byCount)
{
    const int counts[3] = {criterionValue(kPrimaryCountEdit), criterionValue(kSecondaryCountEdit),
                           criterionValue(kTertiaryCountEdit)};
    const int age = criterionValue(kAgeEdit);
    const qint64 serverDay = m_serverTime / kSecondsPerDay;
    for (kestDeleteDocItem* document : std::as_const(m_documents)) {
        for (kestDeleteRevItem* rev : std::as_const(document->m_Revisions)) {
            if (!IsInList(*rev, which))
                continue;
            bool matches = false;
            if (byCount) {
                matches = matchesCount(*rev, which, counts);
            } else {
                // Both times are cut to whole days first. With a server day of 100 and a revision
                // day of 97, the age is 3, so an age criterion of 3 matches the delete list but
                // not the restore list.
                const qint32 days = qint32(serverDay - rev->m_Time / kSecondsPerDay);
                matches = which == deleteList ? days >= age : days < age;
            }
            if (matches) {
                rev->m_Selected = select;
                if (!select)
                    rev->m_Checked = false;
            } else if (byCount) {
                // Counting decides every revision; age only adds to the selection.
                rev->m_Selected = false;
            }
        }
    }
    // Always returns 1.
    return 1;
}

int kestDeleteRev::SelectAllRevisions(List which, bool on)
{
    for (kestDeleteDocItem* document : std::as_const(m_documents)) {
        for (kestDeleteRevItem* rev : std::as_const(document->m_Revisions)) {
            if (!IsInList(*rev, which))
                continue;
            rev->m_Selected = on;
            if (!on)
                rev->m_Checked = false;
        }
    }
    // Always returns 1. Only revisions of the chosen list change, and clearing the selection also
    // clears the check.
    return 1;
}
