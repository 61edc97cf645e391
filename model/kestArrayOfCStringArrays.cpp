/*
 * Holds a table as column lists and streams it as a count followed by one string array per column.
 * The unused-documents table keeps six columns that grow together one row at a time through
 * AddRow. GetRow reads the rows back, and the table adds an initialised flag after the base fields
 * in both directions.
 */
#include "model/kestArrayOfCStringArrays.h"

#include "model/kestStreamHelpers.h"
#include "platform/CException.h"
#include "protocol/XMLStore.h"

QStringList* kestArrayOfCStringArrays::GetList(int index)
{
    if (index < 0 || index >= m_Columns.size())
        return nullptr;
    return &m_Columns[index];
}

const QStringList* kestArrayOfCStringArrays::GetList(int index) const
{
    if (index < 0 || index >= m_Columns.size())
        return nullptr;
    return &m_Columns[index];
}

bool kestArrayOfCStringArrays::Allocate(int count)
{
    // For a count below 1, the lists already held stay as they were.
    if (count < 1)
        return false;
    RemoveAll();
    m_Columns.resize(count);
    return true;
}

void kestArrayOfCStringArrays::RemoveAll()
{
    m_Columns.clear();
}

int kestArrayOfCStringArrays::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Size", qint32(m_Columns.size()));
    for (const auto& column : m_Columns)
        store.WriteArray("Statuses", column);
    return 1;
}

int kestArrayOfCStringArrays::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    RemoveAll();
    // Each list takes at least its own count.
    const qint32 size = ReadBoundedCount(store, "Size", 4);
    // A count of 0 leaves the table empty instead of allocating.
    if (size > 0) {
        Allocate(size);
        for (auto& column : m_Columns)
            store.ReadArray("Array", column);
    }
    return 1;
}

void kestUnusedNonRevManagedDocsInfo::Initialize()
{
    // Any lists held are replaced by six empty ones, so calling this again drops every row.
    Allocate(kColumns);
    m_Initialized = 1;
}

void kestUnusedNonRevManagedDocsInfo::AddRow(const QString& c0, const QString& c1, const QString& c2,
                                             const QString& c3, const QString& c4, const QString& c5)
{
    if (!m_Initialized)
        Initialize();
    // A table received with fewer lists than columns gets the missing ones,
    // so a row never lands outside the array.
    if (m_Columns.size() < kColumns)
        m_Columns.resize(kColumns);
    // Pointers to the parameters let one loop place string i in column i.
    const QString* row[kColumns] = {&c0, &c1, &c2, &c3, &c4, &c5};
    for (int i = 0; i < kColumns; ++i)
        m_Columns[i].append(*row[i]);
}

void kestUnusedNonRevManagedDocsInfo::GetRow(int index, QString& c0, QString& c1, QString& c2, QString& c3,
                                             QString& c4, QString& c5) const
{
    if (!m_Initialized)
        return;
    QString* row[kColumns] = {&c0, &c1, &c2, &c3, &c4, &c5};
    for (int i = 0; i < kColumns; ++i) {
        const QStringList* column = GetList(i);
        // Each column is checked on its own, because a received table may have columns of
        // different lengths.
        if (!column || index < 0 || index >= column->size())
            AfxThrowInvalidArgException();
        *row[i] = column->at(index);
    }
}

int kestUnusedNonRevManagedDocsInfo::GetRowCount() const
{
    const QStringList* first = GetList(0);
    // The row count is the length of column 0 only; an empty table gives 0.
    return first ? int(first->size()) : 0;
}

int kestUnusedNonRevManagedDocsInfo::Write(XMLStore& store) const
{
    if (!kestArrayOfCStringArrays::Write(store))
        return 0;
    store.WriteInt("Initialized", m_Initialized);
    return 1;
}

int kestUnusedNonRevManagedDocsInfo::Read(XMLStore& store)
{
    if (!kestArrayOfCStringArrays::Read(store))
        return 0;
    // Any non-zero value is stored as 1.
    m_Initialized = store.ReadInt("Initialized") != 0 ? 1 : 0;
    return 1;
}
