/*
 * Write and Read for the bulk creation-time request. SetDocsTimesConfigs sets the three lists and
 * marks the times as held. Write sends one time per document only while times are held. Read
 * clears the times, then reads one per document whenever any documents arrive. The configuration
 * count is never compared with the document count.
 */
#include "protocol/kestRequestSetForwardDocsCreatedTime.h"

#include "model/kestStreamLimits.h"
#include "protocol/XMLStore.h"
#include "protocol/kestBodyValues.h"

bool kestRequestSetForwardDocsCreatedTime::SetDocsTimesConfigs(const QStringList& docs,
                                                               const QList<qint64>& times,
                                                               const QStringList& configs)
{
    // A time list shorter than the documents would have us read times that
    // the caller never gave.
    if (docs.isEmpty() || configs.isEmpty() || times.size() < docs.size())
        return false;
    m_Docs = docs;
    m_Configs = configs;
    // Extra times are dropped: with 3 documents and 5 times, only the first 3 are kept.
    m_times = times.mid(0, docs.size());
    m_hasTimes = true;
    return true;
}

int kestRequestSetForwardDocsCreatedTime::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    kestRequestInfo::Write(store);
    store.WriteArray("Docs", m_Docs);
    store.WriteArray("Configs", m_Configs);
    // The documents decide the count; a held list always matches them.
    for (qsizetype i = 0; i < m_Docs.size() && m_hasTimes; ++i)
        WriteTime(store, "CTime", i < m_times.size() ? m_times[i] : 0);
    return 1;
}

int kestRequestSetForwardDocsCreatedTime::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    kestRequestInfo::Read(store);
    store.ReadArray("Docs", m_Docs);
    store.ReadArray("Configs", m_Configs);
    // Reset before reading, so times from an earlier read never outlive it, even when no documents
    // arrive.
    m_times.clear();
    m_hasTimes = false;
    if (m_Docs.isEmpty())
        return 1;
    // The document count goes to RequireItems, with the per-time minimum, before any memory is
    // reserved for it.
    kestStreamLimits::RequireItems(store, m_Docs.size(), kestStreamLimits::kMinIntBytes);
    m_times.reserve(m_Docs.size());
    for (qsizetype i = 0; i < m_Docs.size(); ++i)
        m_times.append(ReadTime(store, "CTime"));
    m_hasTimes = true;
    return 1;
}
