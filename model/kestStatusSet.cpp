/*
 * Keeps an ordered list of entries, each a document, revision, status and flag, owned by the set
 * through unique_ptr. GetNext walks the entries with a cursor that ResetIterator and RemoveAll set
 * back to the start. Validate runs before sending and rejects the first document named twice.
 * Write puts out "Count" and then each entry's fields in order, and Read takes them back in that
 * same order, replacing whatever the set held.
 */
#include "model/kestStatusSet.h"
#include "protocol/kestReplyCodes.h"

#include "model/kestStreamHelpers.h"
#include "model/kestStringSet.h"
#include "protocol/XMLStore.h"

namespace {

// Three string heads and the flag.
constexpr qint64 kMinEntryBytes = 3 * kestStreamLimits::kMinStringBytes + kestStreamLimits::kMinIntBytes;

} // namespace

int kestStatusSetItem::Set(const QString& doc, const QString& rev, const QString& status,
                           qint32 useNextLogical)
{
    m_Doc = doc;
    m_Rev = rev;
    m_Status = status;
    m_UseNextLogical = useNextLogical;
    return 1;
}

int kestStatusSetItem::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("Doc", m_Doc);
    store.WriteString("Rev", m_Rev);
    store.WriteString("Status", m_Status);
    store.WriteInt("UseNextLogical", m_UseNextLogical);
    return 1;
}

int kestStatusSetItem::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Doc = store.ReadString("Doc");
    m_Rev = store.ReadString("Rev");
    m_Status = store.ReadString("Status");
    m_UseNextLogical = store.ReadInt("UseNextLogical") != 0 ? 1 : 0;
    return 1;
}

kestStatusSet::~kestStatusSet() = default;

void kestStatusSet::RemoveAll()
{
    m_entries.clear();
    // The cursor goes back to 0 with the entries, so GetNext on an emptied set returns null.
    m_cursor = 0;
}

kestStatusSetItem* kestStatusSet::AddItem()
{
    m_entries.push_back(std::make_unique<kestStatusSetItem>());
    return m_entries.back().get();
}

int kestStatusSet::AddItem(const QString& doc, const QString& rev, const QString& status,
                           qint32 useNextLogical)
{
    m_entries.push_back(std::make_unique<kestStatusSetItem>(doc, rev, status, useNextLogical));
    return 1;
}

kestStatusSetItem* kestStatusSet::GetNext()
{
    // Past the last entry this keeps returning null until ResetIterator.
    if (m_cursor >= m_entries.size())
        return nullptr;
    return m_entries[m_cursor++].get();
}

kestError kestStatusSet::Validate() const
{
    kestStringSet seen(false, 257);
    int index = 0;
    for (const auto& entry : m_entries) {
        if (!entry)
            return kestError(kestReplyCodes::kInvalidRequest,
                             QStringLiteral("kestStringSetItem iter: %1 is NULL.").arg(index));
        const QString doc = entry->GetDoc();
        if (seen.Contains(doc))
            return kestError(kestReplyCodes::kInvalidRequest, QStringLiteral("Duplicated document input: %1.").arg(doc));
        // Each document is recorded only after it passes the check, so the error names its second
        // appearance.
        seen.Add(doc, 1);
        ++index;
    }
    return kestError();
}

int kestStatusSet::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    // No lengths are written, so Read must take the fields in exactly this order.
    store.WriteInt("Count", qint32(m_entries.size()));
    for (const auto& entry : m_entries)
        entry->Write(store);
    return 1;
}

int kestStatusSet::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Clearing first makes Read replace the entries rather than add to them.
    RemoveAll();
    // Each entry takes at least two string heads and an int's bytes.
    const qint32 count = ReadBoundedCount(store, "Count", kMinEntryBytes);
    for (qint32 i = 0; i < count; ++i)
        AddItem()->Read(store);
    return 1;
}
