/*
 * Implements the status-rule kinds: each knows its stream form through Write and Read and a
 * one-line rule text through GetRuleText and ParseRuleText, and Clone copies it. The factory maps
 * a kind number to a new default rule and writes or reads a rule behind its "Type", so a reader
 * can pick the class before reading its values. Kinds 4 and 7 share one behaviour-and-status
 * implementation. kestRuleDecimalValue is the lenient number reader the rule texts use.
 */
#include "model/kestStatusRule.h"
#include "protocol/kestReplyCodes.h"

#include "model/kestStringTokenReader.h"
#include "protocol/XMLStore.h"

#include <limits>

namespace {

// Error code for a rule text that fails its shape check.
constexpr int kBadRuleText = 83;
// Ends each count and each name in the access-control rule text.
const QChar kListSeparator(0x000B);

QString flagDigit(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

// A single character's value: its digit, 0 for anything else.
int digitAt(const QString& text, qsizetype position)
{
    // Position 2 of "0123" gives 2; a position past the end gives an empty view and so 0.
    return kestRuleDecimalValue(QStringView(text).mid(position, 1));
}

} // namespace

// Skips leading spaces, takes an optional sign, then digits up to the first non-digit; " -12ab"
// gives -12, and empty or signless text gives 0.
int kestRuleDecimalValue(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capping at INT_MAX+1 on each step keeps value*10 inside qint64 however long the digits
        // run, and leaves room for INT_MIN.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            value = qint64(std::numeric_limits<int>::max()) + 1;
    }
    if (negative)
        value = -value;
    // Positive values past the int range clamp to INT_MAX; "-2147483648" keeps INT_MIN.
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return int(value);
}

// ---- factory ----

kestStatusRule* kestStatusRuleFactory::Create(int kind)
{
    // Any kind outside the seven returns null.
    switch (kind) {
    case typeCheckInRevRestriction:
        return new kestStatusRuleCheckInRevRestriction;
    case typeMoveToProject:
        return new kestStatusRuleMoveToProject;
    case typeChangeOwner:
        return new kestStatusRuleChangeOwner;
    case typeCheckInChangeStatus:
        return new kestStatusRuleCheckInChangeStatus;
    case typeAccessControl:
        return new kestStatusRuleAccessControl;
    case typeChangeFromSubsequentItem:
        return new kestStatusRuleChangeFromSubsequentItem;
    case typeChangeOtherRevsStatus:
        return new kestStatusRuleChangeOtherRevsStatus;
    default:
        return nullptr;
    }
}

int kestStatusRuleFactory::Write(XMLStore& store, const kestStatusRule* rule)
{
    if (!store.IsWriting() || !rule)
        return 0;
    store.WriteInt("Type", rule->GetType());
    rule->Write(store);
    return 1;
}

kestStatusRule* kestStatusRuleFactory::Read(XMLStore& store)
{
    if (!store.IsReading())
        return nullptr;
    kestStatusRule* rule = Create(store.ReadInt("Type"));
    // An unknown type returns null without reading values it cannot size; the caller decides what
    // to do.
    if (!rule)
        return nullptr;
    // If the rule's Read throws, the new rule is deleted before the exception is passed on, so
    // nothing leaks.
    try {
        rule->Read(store);
    } catch (...) {
        delete rule;
        throw;
    }
    return rule;
}

// ---- kind 1 ----

kestStatusRule* kestStatusRuleCheckInRevRestriction::Clone() const
{
    return new kestStatusRuleCheckInRevRestriction(*this);
}

bool kestStatusRuleCheckInRevRestriction::GetAllow(int index) const
{
    // An index outside 0 to 3 reads as not allowed; SetAllow ignores it.
    return index >= 0 && index < 4 && m_Allow[index];
}

void kestStatusRuleCheckInRevRestriction::SetAllow(int index, bool allow)
{
    if (index >= 0 && index < 4)
        m_Allow[index] = allow;
}

QString kestStatusRuleCheckInRevRestriction::GetRuleText() const
{
    // "0" then four digits, such as "01011".
    return QStringLiteral("0") + flagDigit(m_Allow[0]) + flagDigit(m_Allow[1]) + flagDigit(m_Allow[2]) +
           flagDigit(m_Allow[3]);
}

kestError kestStatusRuleCheckInRevRestriction::ParseRuleText(QString text)
{
    // Requires the "0" head and four flag positions, five characters at least.
    if (text.size() < 5 || text[0] != u'0')
        return kestError(kBadRuleText);
    // The last flag takes the whole rest of the text, as older texts wrote it.
    m_Allow[3] = kestRuleDecimalValue(QStringView(text).mid(4)) != 0;
    // "01011" sets indexes 0, 2 and 3; "010012" sets index 3 from "12".
    m_Allow[2] = digitAt(text, 3) != 0;
    m_Allow[1] = digitAt(text, 2) != 0;
    m_Allow[0] = digitAt(text, 1) != 0;
    return kestError();
}

int kestStatusRuleCheckInRevRestriction::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    for (bool allow : m_Allow)
        store.WriteInt("Allow", allow ? 1 : 0);
    return 1;
}

int kestStatusRuleCheckInRevRestriction::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    for (bool& allow : m_Allow)
        allow = store.ReadFlag("Allow");
    return 1;
}

// ---- kind 2 ----

kestStatusRule* kestStatusRuleMoveToProject::Clone() const
{
    return new kestStatusRuleMoveToProject(*this);
}

kestError kestStatusRuleMoveToProject::ParseRuleText(QString text)
{
    // Only empty text is rejected; any other project text is taken as it stands.
    if (text.isEmpty())
        return kestError(kestReplyCodes::kInvalidRequest,
                         QStringLiteral("kestStatusRuleMoveToProject() -- Empty project not supported."));
    m_project = text;
    return kestError();
}

int kestStatusRuleMoveToProject::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("project", m_project);
    return 1;
}

int kestStatusRuleMoveToProject::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_project = store.ReadString("project");
    return 1;
}

// ---- kind 3 ----

kestStatusRule* kestStatusRuleChangeOwner::Clone() const
{
    return new kestStatusRuleChangeOwner(*this);
}

kestError kestStatusRuleChangeOwner::ParseRuleText(QString text)
{
    // Any text is taken, empty included.
    m_owner = text;
    return kestError();
}

int kestStatusRuleChangeOwner::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("owner", m_owner);
    return 1;
}

int kestStatusRuleChangeOwner::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_owner = store.ReadString("owner");
    return 1;
}

// ---- kinds 4 and 7 ----

void kestStatusRuleBehaviorStatus::SetBehavior(int behavior, const QString& status)
{
    m_Behavior = behavior;
    // A status is kept only with kNamedStatus; any other behaviour clears it.
    m_Status = behavior == kNamedStatus ? status : QString();
}

QString kestStatusRuleBehaviorStatus::GetRuleText() const
{
    // Behaviour 3 with status "Released" gives "13,Released".
    return QStringLiteral("1") + QString::number(m_Behavior) + u',' + m_Status;
}

kestError kestStatusRuleBehaviorStatus::ParseRuleText(QString text)
{
    // The "0" form carries a behaviour number only, so the status is cleared.
    if (text.size() >= 2 && text[0] == u'0') {
        m_Behavior = kestRuleDecimalValue(QStringView(text).mid(1));
        m_Status.clear();
        return kestError();
    }
    // The shape needs the comma at index 2, so only a one-digit behaviour fits the "1" form.
    if (text.size() < 3 || text[0] != u'1' || text[2] != u',')
        return kestError(kBadRuleText);
    // Parsing stops at the comma: "3,Released" yields 3.
    m_Behavior = kestRuleDecimalValue(QStringView(text).mid(1));
    m_Status = text.mid(3);
    return kestError();
}

int kestStatusRuleBehaviorStatus::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Behavior", m_Behavior);
    store.WriteString("Status", m_Status);
    return 1;
}

int kestStatusRuleBehaviorStatus::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Behavior = store.ReadInt("Behavior");
    m_Status = store.ReadString("Status");
    return 1;
}

kestStatusRule* kestStatusRuleCheckInChangeStatus::Clone() const
{
    return new kestStatusRuleCheckInChangeStatus(*this);
}

kestStatusRule* kestStatusRuleChangeOtherRevsStatus::Clone() const
{
    return new kestStatusRuleChangeOtherRevsStatus(*this);
}

// ---- kind 5 ----

kestStatusRule* kestStatusRuleAccessControl::Clone() const
{
    return new kestStatusRuleAccessControl(*this);
}

void kestStatusRuleAccessControl::SetReadExceptions(const QStringList& names)
{
    m_ReadExceptions = names;
    // Only the two setters raise m_Changed; ParseRuleText and Read do not.
    m_Changed = 1;
}

void kestStatusRuleAccessControl::SetWriteExceptions(const QStringList& names)
{
    m_WriteExceptions = names;
    m_Changed = 1;
}

int kestStatusRuleAccessControl::GetReadExceptions(QStringList& names) const
{
    names = m_ReadExceptions;
    return int(names.size());
}

int kestStatusRuleAccessControl::GetWriteExceptions(QStringList& names) const
{
    names = m_WriteExceptions;
    return int(names.size());
}

QString kestStatusRuleAccessControl::GetRuleText() const
{
    // Read and write flags, two filler zeros, both counts, then the names, each ended by the
    // separator: read on, one reader "a" gives "1000", "1", "0", "a", each but the head followed
    // by the separator.
    QString text = flagDigit(m_ReadRestriction) + flagDigit(m_WriteRestriction) + QStringLiteral("00");
    text += QString::number(m_ReadExceptions.size()) + kListSeparator;
    text += QString::number(m_WriteExceptions.size()) + kListSeparator;
    for (const QString& name : m_ReadExceptions)
        text += name + kListSeparator;
    for (const QString& name : m_WriteExceptions)
        text += name + kListSeparator;
    return text;
}

kestError kestStatusRuleAccessControl::ParseRuleText(QString text)
{
    // The four-character head is skipped; a text of exactly four characters passes and reads both
    // counts as 0.
    if (text.size() <= 3)
        return kestError(kestReplyCodes::kInvalidRequest);
    const QString rest = text.mid(4);
    kestStringTokenReader reader(rest, kListSeparator);
    // A token asked for when none is left reads as an empty text.
    auto next = [&reader]() {
        QString token;
        reader.GetNextToken(token);
        return token;
    };
    // Tokens come in order: both counts, then the read names, then the write names.
    const int readCount = kestRuleDecimalValue(next());
    const int writeCount = kestRuleDecimalValue(next());
    // A count may run past the names the text holds (the missing ones stay
    // empty), but not past the text itself: an absurd count would otherwise
    // size a list of thousands of millions of entries.
    if (readCount > rest.size() || writeCount > rest.size())
        return kestError(kestReplyCodes::kInvalidRequest);

    auto fill = [&next](int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(next());
        return names;
    };
    // Only the first two head digits matter; the two filler characters are never read.
    m_ReadRestriction = digitAt(text, 0) != 0;
    m_WriteRestriction = digitAt(text, 1) != 0;
    // Fields change only after every check has passed, so a rejected text leaves the rule as it
    // was.
    m_ReadExceptions = fill(readCount);
    m_WriteExceptions = fill(writeCount);
    return kestError();
}

int kestStatusRuleAccessControl::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("ReadRestriction", m_ReadRestriction ? 1 : 0);
    store.WriteInt("WriteRestriction", m_WriteRestriction ? 1 : 0);
    store.WriteArray("ReadExceptions", m_ReadExceptions);
    store.WriteArray("WriteExceptions", m_WriteExceptions);
    return 1;
}

int kestStatusRuleAccessControl::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_ReadRestriction = store.ReadFlag("ReadRestriction");
    m_WriteRestriction = store.ReadFlag("WriteRestriction");
    store.ReadArray("ReadExceptions", m_ReadExceptions);
    store.ReadArray("WriteExceptions", m_WriteExceptions);
    return 1;
}

// ---- kind 6 ----

kestStatusRule* kestStatusRuleChangeFromSubsequentItem::Clone() const
{
    return new kestStatusRuleChangeFromSubsequentItem(*this);
}

kestError kestStatusRuleChangeFromSubsequentItem::ParseRuleText(QString text)
{
    // A leading nonzero number allows it: "12" gives true, "abc" or empty gives false.
    m_Allowed = kestRuleDecimalValue(text) != 0;
    return kestError();
}

int kestStatusRuleChangeFromSubsequentItem::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Allowed", m_Allowed ? 1 : 0);
    return 1;
}

int kestStatusRuleChangeFromSubsequentItem::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Allowed = store.ReadFlag("Allowed");
    return 1;
}
