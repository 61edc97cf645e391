/*
 * Keeps label and value entries in an owned list. The lookups and the iterator call EnsureLoaded
 * before they touch the list; AddEntry, Clear and RemoveEmptyAndDuplicates do not. SetValue and
 * CopyFrom are built from FindEntry, AddEntry and the iterator. Write and Read put a count and
 * then the entries in the stream.
 */
#include "model/kestPropertyInfo.h"

#include "platform/Collate.h"
#include "protocol/XMLStore.h"

#include <QSet>

int kestPropertyEntry::SetLabel(const QString& label)
{
    if (label.isEmpty())
        return 0;
    m_Label = label;
    return 1;
}

int kestPropertyEntry::SetValue(const QString& value)
{
    // Any value is taken, even an empty one, so this always returns 1.
    m_Value = value;
    return 1;
}

int kestPropertyEntry::SetLabelValue(const QString& label, const QString& value)
{
    if (label.isEmpty())
        return 0;
    m_Label = label;
    m_Value = value;
    return 1;
}

bool kestPropertyEntry::CopyFrom(const kestPropertyEntry* other)
{
    if (!other)
        return false;
    m_Label = other->m_Label;
    m_Value = other->m_Value;
    return true;
}

int kestPropertyEntry::Write(XMLStore& store) const
{
    // In the wrong direction the store is left untouched and the answer is 0.
    if (!store.IsWriting())
        return 0;
    store.WriteString("Label", m_Label);
    store.WriteString("Value", m_Value);
    return 1;
}

int kestPropertyEntry::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Label = store.ReadString("Label");
    m_Value = store.ReadString("Value");
    return 1;
}

kestPropertyEntry* kestPropertyInfo::AddEntry()
{
    return m_entries.Append(std::make_unique<kestPropertyEntry>());
}

void kestPropertyInfo::ResetIterator()
{
    EnsureLoaded();
    m_entries.Reset();
}

kestPropertyEntry* kestPropertyInfo::GetNext()
{
    EnsureLoaded();
    return m_entries.Next();
}

kestPropertyEntry* kestPropertyInfo::FindEntry(const QString& label)
{
    EnsureLoaded();
    return m_entries.FindFirst(
        [&](const kestPropertyEntry& e) { return CollateNoCase(e.GetLabel(), label) == 0; });
}

QString kestPropertyInfo::GetValue(const QString& label)
{
    const kestPropertyEntry* entry = FindEntry(label);
    return entry ? entry->GetValue() : QString();
}

int kestPropertyInfo::SetValue(const QString& label, const QString& value)
{
    kestPropertyEntry* entry = FindEntry(label);
    if (!entry) {
        entry = AddEntry();
        // With an empty label, SetLabel refuses it and the new entry keeps no label, so
        // RemoveEmptyAndDuplicates drops it later.
        entry->SetLabel(label);
    }
    entry->SetValue(value);
    return 1;
}

void kestPropertyInfo::Clear()
{
    m_entries.Clear();
}

bool kestPropertyInfo::RemoveEmptyAndDuplicates()
{
    bool removed = false;
    QSet<QString> seen;
    // Walking back from the end keeps the last entry of each label, compared in lower case:
    // "A","b","a" loses its first "A". RemoveAt moves only the elements after i, so the indices
    // still to visit stay valid.
    for (qsizetype i = m_entries.Count() - 1; i >= 0; --i) {
        const QString label = m_entries.At(i)->GetLabel().toLower();
        if (label.isEmpty() || seen.contains(label)) {
            m_entries.RemoveAt(i);
            removed = true;
        }
        seen.insert(label);
    }
    // Removals move elements to new positions, so the cursor starts again from the first one.
    m_entries.Reset();
    return removed;
}

bool kestPropertyInfo::CopyFrom(kestPropertyInfo* other)
{
    if (!other)
        return false;
    // Copying a list onto itself leaves it as it is.
    if (other == this)
        return true;
    Clear();
    // Walks through the other list's own cursor, which is left past its end afterwards.
    other->ResetIterator();
    while (const kestPropertyEntry* source = other->GetNext())
        AddEntry()->CopyFrom(source);
    return true;
}

int kestPropertyInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    m_entries.WriteCounted(store, "Count");
    return 1;
}

int kestPropertyInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // The list is emptied before anything is read, and each entry is read only while
    // kMinStreamBytes are still left in the stream.
    m_entries.ReadCounted(store, "Count", kestPropertyEntry::kMinStreamBytes,
                          [] { return std::make_unique<kestPropertyEntry>(); });
    return 1;
}

QString kestPropertyInfo::GetQueryValue(QueryParams params)
{
    // Only answer-mode queries get a value; any other mode gets an empty string and is not passed
    // on.
    if (params.m_Mode != QueryParams::modeAnswer)
        return QString();
    return PassUp(params);
}
