#include "model/kestCustPropDefsInfo.h"

#include "model/kestCustPropReserved.h"
#include "model/kestStreamHelpers.h"
#include "model/kestStringSet.h"
#include "platform/AsciiLower.h"
#include "protocol/XMLStore.h"

#include <QSet>
#include <QStringView>

#include <memory>

namespace {

// Name, three ints and the allowed values' count: the least an entry takes.
constexpr qint64 kMinEntryBytes = 8 + 4 * 4;

// The name as lowered, in the view: the name itself when nothing in it
// changes, a copy lowered into spare (which it then moves past) when it is
// plain ASCII, else a lowered copy kept in others (a QString keeps its
// characters where they are when others grows and moves it).
QStringView loweredView(QStringView name, char16_t*& spare, std::vector<QString>& others)
{
    const qsizetype changed = LowerAscii(name, spare);
    if (changed < 0) {
        others.push_back(name.toString().toLower());
        return others.back();
    }
    if (changed == 0)
        return name;
    const QStringView lowered(spare, name.size());
    spare += name.size();
    return lowered;
}

} // namespace

kestCustPropDefEntry::kestCustPropDefEntry() = default;

kestCustPropDefEntry::~kestCustPropDefEntry() = default;

kestCustPropDefEntry::kestCustPropDefEntry(const kestCustPropDefEntry& other) : XMLObj()
{
    *this = other;
}

kestCustPropDefEntry& kestCustPropDefEntry::operator=(const kestCustPropDefEntry& other)
{
    if (this == &other)
        return *this;
    m_Name = other.m_Name;
    m_Required = other.m_Required;
    m_System = other.m_System;
    m_StringArray = other.m_StringArray;
    m_Type = other.m_Type;
    // The cache is rebuilt from the copied values when next asked for.
    m_valueSet.reset();
    return *this;
}

bool kestCustPropDefEntry::SetName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    m_Name = trimmed;
    m_System = GetCustPropReserved().GetValue(trimmed);
    return true;
}

bool kestCustPropDefEntry::SetNameAndRequired(const QString& name, bool required)
{
    SetName(name);
    SetRequired(required);
    return true;
}

void kestCustPropDefEntry::clearValues()
{
    m_StringArray.clear();
    m_valueSet.reset();
    m_Type = 0;
}

bool kestCustPropDefEntry::SetType(qint32 type)
{
    if (type != m_Type)
        clearValues();
    m_Type = type;
    return true;
}

kestStringSet* kestCustPropDefEntry::GetAllowedValueSet()
{
    if (!m_valueSet)
        m_valueSet = std::make_unique<kestStringSet>(true, 257);
    for (const QString& value : std::as_const(m_StringArray))
        m_valueSet->Add(value, 1);
    return m_valueSet.get();
}

bool kestCustPropDefEntry::AddAllowedValue(const QString& value)
{
    if (m_Type != kTypeEnforcedList && m_Type != kTypeOpenList)
        return false;
    kestStringSet* set = GetAllowedValueSet();
    if (set->Contains(value))
        return false;
    set->Add(value, 1);
    m_StringArray.append(value);
    return true;
}

int kestCustPropDefEntry::GetAllowedValues(QStringList& values) const
{
    values = m_StringArray;
    return int(values.size());
}

bool kestCustPropDefEntry::IsValueCheckExempt() const
{
    if (m_System == 2)
        return true;
    if (m_System == 0)
        return false;
    for (const char* name : {"Revision", "Author", "Project"}) {
        if (m_Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void kestCustPropDefEntry::ValidateValue(const QString& value)
{
    if (IsValueCheckExempt())
        return;
    if (m_Required != 0 && value.isEmpty())
        throw kestError(70, QStringLiteral("Property: %1 is required.").arg(m_Name));
    if (m_Type == kTypeEnforcedList && !GetAllowedValueSet()->Contains(value))
        throw kestError(
            71, QStringLiteral("The value %1 is invalid for property name: %2\r\n").arg(value, m_Name));
}

kestError kestCustPropDefEntry::ValidateName()
{
    // Every name of a list is checked on every save; one with nothing to trim
    // is looked up as it is.
    const QStringView trimmed = QStringView(m_Name).trimmed();
    if (trimmed.isEmpty())
        return kestError(65);
    m_System = GetCustPropReserved().GetValue(trimmed.size() == m_Name.size() ? m_Name : trimmed.toString());
    return kestError(0);
}

int kestCustPropDefEntry::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("Name", m_Name);
    store.WriteInt("System", m_System);
    store.WriteInt("Required", m_Required);
    store.WriteInt("Type", m_Type);
    store.WriteArray("StringArray", m_StringArray);
    return 1;
}

int kestCustPropDefEntry::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Name = store.ReadString("Name");
    m_System = store.ReadInt("System");
    m_Required = store.ReadInt("Required");
    m_Type = store.ReadInt("Type");
    store.ReadArray("StringArray", m_StringArray);
    m_valueSet.reset();
    return 1;
}

kestCustPropDefsInfo::kestCustPropDefsInfo(const kestCustPropDefsInfo& other) : XMLObj()
{
    *this = other;
}

kestCustPropDefsInfo& kestCustPropDefsInfo::operator=(const kestCustPropDefsInfo& other)
{
    if (this == &other)
        return *this;
    RemoveAll();
    m_entries.reserve(other.m_entries.size());
    for (const auto& entry : other.m_entries)
        m_entries.push_back(std::make_unique<kestCustPropDefEntry>(*entry));
    return *this;
}

kestCustPropDefEntry* kestCustPropDefsInfo::AddEntry()
{
    m_entries.push_back(std::make_unique<kestCustPropDefEntry>());
    return m_entries.back().get();
}

void kestCustPropDefsInfo::ResetIterator(Cursor* cursor)
{
    *(cursor ? cursor : &m_position) = 0;
}

kestCustPropDefEntry* kestCustPropDefsInfo::GetNext(Cursor* cursor)
{
    Cursor& position = cursor ? *cursor : m_position;
    if (position < 0 || position >= Cursor(m_entries.size()))
        return nullptr;
    return m_entries[size_t(position++)].get();
}

kestCustPropDefEntry* kestCustPropDefsInfo::FindByName(const QString& name) const
{
    for (const auto& entry : m_entries) {
        if (entry->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.get();
    }
    return nullptr;
}

bool kestCustPropDefsInfo::RemoveByName(const QString& name)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->GetName().compare(name, Qt::CaseInsensitive) == 0) {
            const Cursor removed = Cursor(it - m_entries.begin());
            m_entries.erase(it);
            // The list's own walk stays on the entry it would have handed out next.
            if (m_position > removed)
                --m_position;
            return true;
        }
    }
    return false;
}

void kestCustPropDefsInfo::RemoveAll()
{
    m_entries.clear();
    m_position = 0;
}

bool kestCustPropDefsInfo::HasUserDefinitions() const
{
    for (const auto& entry : m_entries) {
        if (entry->GetSystem() == 0)
            return true;
    }
    return false;
}

kestError kestCustPropDefsInfo::Validate()
{
    // Two names are the same when their trimmed texts lowered are. A list of
    // many thousand definitions is checked on every save, so the lowered
    // names are views: of the name itself when lowering changes nothing, of
    // one shared block for plain ASCII names, and of a lowered copy only for
    // the rest, where lowering may change more than letters A to Z.
    qsizetype units = 0;
    for (const auto& entry : m_entries) {
        if (entry)
            units += entry->m_Name.size();
    }
    const auto block = std::make_unique_for_overwrite<char16_t[]>(size_t(units));
    char16_t* spare = block.get();
    std::vector<QString> lowered;
    QSet<QStringView> seen;
    seen.reserve(qsizetype(m_entries.size()));
    for (const auto& entry : m_entries) {
        if (!entry)
            return kestError(1);
        kestError nameResult = entry->ValidateName();
        if (!nameResult.IsOK())
            return nameResult;
        const QStringView name = QStringView(entry->m_Name).trimmed();
        const qsizetype before = seen.size();
        seen.insert(loweredView(name, spare, lowered));
        if (seen.size() == before)
            return kestError(66);
    }
    return kestError(0);
}

int kestCustPropDefsInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Count", qint32(m_entries.size()));
    for (const auto& entry : m_entries)
        entry->Write(store);
    return 1;
}

int kestCustPropDefsInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    RemoveAll();
    const qint32 count = ReadBoundedCount(store, "Count", kMinEntryBytes);
    for (qint32 i = 0; i < count; ++i)
        AddEntry()->Read(store);
    return 1;
}
