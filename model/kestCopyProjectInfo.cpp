/*
 * Carries a copy request: the user it runs for and an ordered list of documents, each with nine
 * strings giving old and new identity. Entries are walked with a cursor; Write puts the user, the
 * count and each document in order, and Read clears the record before reading the same layout.
 */
#include "model/kestCopyProjectInfo.h"

#include "model/kestStreamHelpers.h"
#include "protocol/XMLStore.h"

namespace {

// Nine string heads.
constexpr qint64 kMinDocBytes = 72;

} // namespace

// The field order here must match Read exactly.
int kestCopyDocInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("OldDoc", m_OldDoc);
    store.WriteString("OldRev", m_OldRev);
    store.WriteString("NewDoc", m_NewDoc);
    store.WriteString("NewRev", m_NewRev);
    store.WriteString("NewProject", m_NewProject);
    store.WriteString("NewDesc", m_NewDesc);
    store.WriteString("NewNumber", m_NewNumber);
    store.WriteString("NewStatus", m_NewStatus);
    store.WriteString("NewOwner", m_NewOwner);
    return 1;
}

int kestCopyDocInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_OldDoc = store.ReadString("OldDoc");
    m_OldRev = store.ReadString("OldRev");
    m_NewDoc = store.ReadString("NewDoc");
    m_NewRev = store.ReadString("NewRev");
    m_NewProject = store.ReadString("NewProject");
    m_NewDesc = store.ReadString("NewDesc");
    m_NewNumber = store.ReadString("NewNumber");
    m_NewStatus = store.ReadString("NewStatus");
    m_NewOwner = store.ReadString("NewOwner");
    return 1;
}

kestCopyProjectInfo::~kestCopyProjectInfo() = default;

kestCopyDocInfo* kestCopyProjectInfo::AddDoc()
{
    m_documents.push_back(std::make_unique<kestCopyDocInfo>());
    return m_documents.back().get();
}

// With two documents after ResetIterator the cursor goes 0, 1, then 2, which gives null and stays
// at 2 on every later call.
kestCopyDocInfo* kestCopyProjectInfo::GetNext()
{
    // The cursor stops one past the end, however often it is asked.
    if (m_cursor < int(m_documents.size()))
        ++m_cursor;
    if (m_cursor >= int(m_documents.size()))
        return nullptr;
    return m_documents[std::size_t(m_cursor)].get();
}

void kestCopyProjectInfo::RemoveAll()
{
    m_documents.clear();
    // The cursor returns to before the first entry, so the next GetNext starts over.
    m_cursor = -1;
    m_User.clear();
}

int kestCopyProjectInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("User", m_User);
    store.WriteInt("Count", qint32(m_documents.size()));
    for (const auto& document : m_documents)
        document->Write(store);
    return 1;
}

int kestCopyProjectInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Clearing first makes the result hold only what the stream gives. The count is bounded
    // against 72 bytes per document before any entry is made.
    RemoveAll();
    m_User = store.ReadString("User");
    const qint32 count = ReadBoundedCount(store, "Count", kMinDocBytes);
    for (qint32 i = 0; i < count; ++i)
        AddDoc()->Read(store);
    return 1;
}
